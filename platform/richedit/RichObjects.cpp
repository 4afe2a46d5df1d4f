#include "platform/richedit/RichObjects.h"
#include "platform/rtl/CodePages.h"
#include "platform/richedit/RtfWriter.h"
#include <optional>

namespace {

// The class of the links this engine writes.
constexpr std::string_view LinkClass = "Package";
// A link's source is a path or an address: anything longer is damage.
constexpr Cardinal MaxLinkSourceBytes = 32 * 1024;

// Where the control word Word stands in Source as a word of its own (not
// the start of a longer one); npos when it does not.
size_t FindWord(std::string_view Source, std::string_view Word, size_t From = 0)
{
    for (size_t At = Source.find(Word, From); At != std::string_view::npos; At = Source.find(Word, At + 1)) {
        const size_t End = At + Word.size();
        if (End >= Source.size() || !std::isalpha(static_cast<unsigned char>(Source[End])))
            return At;
    }
    return std::string_view::npos;
}

// The end of the group that opens at Open (past its '}'), or npos when it
// does not close. Sources kept whole hold no \bin, so escapes are all that
// can hide a brace.
size_t GroupEnd(std::string_view Source, size_t Open)
{
    size_t Depth = 0;
    for (size_t I = Open; I < Source.size(); ++I) {
        if (Source[I] == '\\') {
            ++I;
        } else if (Source[I] == '{') {
            ++Depth;
        } else if (Source[I] == '}' && --Depth == 0) {
            return I + 1;
        }
    }
    return std::string_view::npos;
}

// The hex digits of a group's data read as bytes, one at a time.
class THexBytes {
public:
    explicit THexBytes(std::string_view Digits)
        : FDigits(Digits)
    { }
    std::optional<Byte> Next()
    {
        Integer High = -1;
        while (FPos < FDigits.size()) {
            const char C = FDigits[FPos++];
            if (C == '\r' || C == '\n' || C == ' ' || C == '\t')
                continue;
            const Integer V = Value(C);
            if (V < 0)
                return std::nullopt;
            if (High < 0) {
                High = V;
                continue;
            }
            return Byte(High * 16 + V);
        }
        return std::nullopt;
    }
    std::optional<Cardinal> Next32()
    {
        Cardinal V = 0;
        for (Integer I = 0; I < 4; ++I) {
            const std::optional<Byte> B = Next();
            if (!B)
                return std::nullopt;
            V |= Cardinal(*B) << (8 * I);
        }
        return V;
    }
    // A string after its 32-bit length (which counts its closing zero);
    // nothing when the length claims more than the digits left could hold.
    std::optional<RawBytes> NextString(Cardinal Limit)
    {
        const std::optional<Cardinal> Length = Next32();
        if (!Length || *Length > Limit || *Length > (FDigits.size() - FPos) / 2)
            return std::nullopt;
        RawBytes S;
        S.reserve(*Length);
        for (Cardinal I = 0; I < *Length; ++I) {
            const std::optional<Byte> B = Next();
            if (!B)
                return std::nullopt;
            S += char(*B);
        }
        while (!S.empty() && S.back() == '\0')
            S.pop_back();
        return S;
    }

private:
    static Integer Value(char C)
    {
        if (C >= '0' && C <= '9')
            return C - '0';
        if (C >= 'a' && C <= 'f')
            return C - 'a' + 10;
        if (C >= 'A' && C <= 'F')
            return C - 'A' + 10;
        return -1;
    }
    std::string_view FDigits;
    size_t FPos = 0;
};

void AppendHex(RawBytes& Out, std::string_view Bytes)
{
    static constexpr char Hex[] = "0123456789abcdef";
    for (char C : Bytes) {
        Out += Hex[Byte(C) >> 4];
        Out += Hex[Byte(C) & 15];
    }
}

void Append32(RawBytes& Out, Cardinal V)
{
    for (Integer I = 0; I < 4; ++I)
        Out += char((V >> (8 * I)) & 0xFF);
}

void AppendString(RawBytes& Out, std::string_view S)
{
    Append32(Out, Cardinal(S.size() + 1));
    Out += S;
    Out += '\0';
}

// The text of a destination group "{\*\Word text}" in Source.
std::string_view DestinationText(std::string_view Source, std::string_view Word)
{
    const RawBytes Open = "{\\*\\" + RawBytes(Word);
    const size_t At = FindWord(Source, Open);
    if (At == std::string_view::npos)
        return {};
    const size_t End = GroupEnd(Source, At);
    if (End == std::string_view::npos)
        return {};
    std::string_view Text = Source.substr(At + Open.size(), End - 1 - At - Open.size());
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\r' || Text.front() == '\n'))
        Text.remove_prefix(1);
    return Text;
}

String SourceText(const RawBytes& Bytes)
{
    // Ours are UTF-8; other programs' are in their ANSI page.
    const String Wide = UTF8ToString(Bytes);
    return StringToUTF8(Wide) == Bytes ? Wide : AnsiToString(std::string_view(Bytes));
}

}

TRichObject MakeLinkObject(StringView Source, const TRichPicture& Picture)
{
    // The data of a link as older containers wrote it: version, the link
    // format (1), the class, the source (topic), an empty item, an empty
    // network name, a reserved word and "update always".
    RawBytes Data;
    Append32(Data, 0x0501);
    Append32(Data, 1);
    AppendString(Data, LinkClass);
    AppendString(Data, StringToUTF8(Source));
    AppendString(Data, "");
    AppendString(Data, "");
    Append32(Data, 0);
    Append32(Data, 1);

    TRichObject Object;
    Object.Kind = rokObject;
    RawBytes& S = Object.Source;
    S = "{\\object\\objlink\\objw" + std::to_string(Picture.ShownWidth()) + "\\objh" +
        std::to_string(Picture.ShownHeight()) + "{\\*\\objclass " + RawBytes(LinkClass) + "}{\\*\\objdata ";
    AppendHex(S, Data);
    S += "}}";
    SetObjectPicture(Object, Picture);
    return Object;
}

String ObjectLinkSource(const TRichObject& Object)
{
    if (Object.Kind != rokObject || FindWord(Object.Source, "\\objlink") == std::string_view::npos)
        return {};
    THexBytes Data(DestinationText(Object.Source, "objdata"));
    const std::optional<Cardinal> Version = Data.Next32();
    const std::optional<Cardinal> Format = Data.Next32();
    if (!Version || Format != 1u || !Data.NextString(MaxLinkSourceBytes))
        return {};
    const std::optional<RawBytes> Topic = Data.NextString(MaxLinkSourceBytes);
    return Topic ? SourceText(*Topic) : String();
}

String ObjectClassName(const TRichObject& Object)
{
    if (Object.Kind != rokObject)
        return {};
    return AnsiToString(DestinationText(Object.Source, "objclass"));
}

void SetObjectPicture(TRichObject& Object, const TRichPicture& Picture)
{
    Object.Picture = Picture;
    if (Object.Kind != rokObject || Object.Source.empty())
        return;
    RawBytes Result = "{\\result ";
    if (Picture.Format != rpfNone && !Picture.Data.empty())
        AppendRtfPicture(Result, Picture);
    Result += '}';
    RawBytes& S = Object.Source;
    const size_t At = FindWord(S, "{\\result");
    const size_t End = At == std::string_view::npos ? std::string_view::npos : GroupEnd(S, At);
    if (End != std::string_view::npos)
        S.replace(At, End - At, Result);
    else if (!S.empty() && S.back() == '}')
        S.insert(S.size() - 1, Result);
}
