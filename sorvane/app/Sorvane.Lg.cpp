/*
 * Builds the built-in English language stream at Create. It is filled from the three rich texts
 * kept here and the Finish picture of the skin table. Each text is passed as the bytes of its
 * literal without the terminating zero. NewEnglishLanguageStream packs the entries under their
 * names, with the program's language ID and version, and the module owns the resulting stream.
 */
#include "sorvane/app/Sorvane.Lg.h"
#include "framework/core/XSpark.Lg.English.h"
#include "sorvane/wizard/XDR.Skin.h"
#include <cstring>

X_REGISTER_CLASS(TlgData)

namespace {

// Stored under "kxrhelp"; the data module and the wizard pages ask the current language for these
// names.
const char* const HelpRtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Tahoma;}{\f1\fmodern Courier New;}}\fs20
{\b\fs28 Recovering photos from a memory card}\par\par
{\b 1. Connect the card.} Put the card into a card reader. Do not write anything to it: every new file may overwrite a photo that can still be recovered.\par\par
{\b 2. Choose the card.} In Typical mode the wizard lists the drives; choose the card and its size. The card must be readable by you, for example after this command in a terminal:\par
\pard\li360{\f1 sudo setfacl -m u:$USER:r /dev/sdX}\par\pard\par
{\b 3. Search.} The wizard reads the whole card and shows every photo, video and sound file it finds, deleted ones too.\par\par
{\b 4. Restore.} Check the files you want, choose a folder on another drive and press Recover.\par\par
{\b Advanced mode} can also copy a card into an image file (*.bin) once and recover from that file later, which spares a damaged or slow card.\par
})";

const char* const LicenseRtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Tahoma;}{\f1\fmodern Courier New;}}\fs20
{\b\fs28 License Agreement}\par\par
This program is provided as it is, without warranty of any kind. You may use it to recover your own files and the files of others who allowed you to do so.\par\par
The program only reads the card or image file it is given; it writes recovered files only into the folder you choose.\par
})";

const char* const CardHelpRtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Tahoma;}{\f1\fmodern Courier New;}}\fs20
{\b\fs28 Which drive is my memory card?}\par\par
Put the card into a card reader or connect the camera, then press {\b Refresh}. The list shows every drive the system knows, with its maker's name, its size and its device node (for example {\f1 /dev/sdb1}); a card's label shows as well when it has one.\par\par
{\b Not in the list?} Check that the reader shows the card to the system (run {\f1 lsblk} in a terminal) and press Refresh again.\par\par
{\b Not readable?} Reading a card needs read access to its device node. Ask for it once, for example with this command, where {\f1 /dev/sdX} is the card's node:\par
\pard\li360{\f1 sudo setfacl -m u:$USER:r /dev/sdX}\par\pard\par
{\b Size.} Choose the card's size when the drive does not tell it, or type it in gigabytes. A size larger than the card only makes the search take longer.\par
})";

// strlen stops at the terminating zero, so the span holds only the text; the pointers stay valid
// because the literals are static.
std::span<const Byte> Bytes(const char* Text)
{
    return { reinterpret_cast<const Byte*>(Text), std::strlen(Text) };
}

}

void TlgData::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetName(u"lgData");
    // FStream owns the new stream and frees it with the module; the wizard receives it through
    // lgStream.
    FStream.reset(NewEnglishLanguageStream(SorvaneLanguageAppID, SorvaneLanguageAppVer,
        { { u"kxrhelp", u".rtf", Bytes(HelpRtf) }, { u"kxrlicense", u".rtf", Bytes(LicenseRtf) },
            { u"kxrcardhelp", u".rtf", Bytes(CardHelpRtf) }, { u"Finish", u"TPngImage", FinishPicturePng() } }));
}

// The default destructor frees the language stream through FStream.
TlgData::~TlgData() = default;
