// The built-in English language: our own texts for the word ids the
// programs show, made into a language file for a program's identity:
//
//     TOwnedPtr<TMemoryStream> English(NewEnglishLanguageStream(6001, 600));
//     Wizard->AddLanguageStream(English.get());   // the stream stays ours
//
// Ids are added here as the parts that show them are built.
#pragma once
#include "platform/rtl/Streams.h"
#include <span>
#include <utility>
#include <vector>

// A word of the table: its id and its plain text (UTF-8).
struct TXEnglishWord {
    Cardinal Id;
    const char* Text;
};

std::span<const TXEnglishWord> EnglishWords();
// The built-in English text of Id, whatever language is loaded; empty when
// the table has none. A program's name is read here where it must stay
// one across languages (its title is its single instance's name).
String EnglishWord(Cardinal Id);

// A word-table text of Words: "<id in eight hex digits>=<digit-coded
// UTF-8 text>" lines.
UTF8String MakeWordTableText(const std::vector<std::pair<Cardinal, String>>& Words);

// Puts the built-in English texts in the current language's word table
// (nothing without a current language).
void LoadEnglishWords();

// A named stream of a language (a help text, a picture): its name, its
// data class (".rtf", "TPngImage") and its bytes.
struct TXLgNamedStream {
    String Name;
    String Kind;
    std::span<const Byte> Data;
};

// A language file named "English" with language id 9 for AppID and AppVer,
// its word 1 the language id, and the program's own named Streams. Null
// when it cannot be written.
TMemoryStream* NewEnglishLanguageStream(Cardinal AppID, Cardinal AppVer,
    const std::vector<TXLgNamedStream>& Streams = {});
