#include "online/XNetClasses.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Locale.h"
#include "framework/core/XCore.ServiceManager.h"
#include "framework/core/XCore.Version.h"
#include "framework/core/XSpark.Lg.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Units.h"
#include "platform/vcl/Forms.h"
#include <cmath>

X_REGISTER_CLASS(TXServerItem)
X_REGISTER_CLASS(TXServers)
X_REGISTER_CLASS(TXCustomHTTPParamsWriter)
X_REGISTER_CLASS(TXPostParamsStringsWriter)
X_REGISTER_CLASS(TXPostParamsWriter)
X_REGISTER_CLASS(TXGetParamsWriter)
X_REGISTER_CLASS(TXHTTPParamsService)
X_REGISTER_CLASS(TXNetDataFiler)

X_PUBLISHED(TXServerItem)
{
    // Domain is the only published property of a server entry, so it is the only field that takes
    // part in streaming.
    X_PROP(Domain, Domain, SetDomain);
}

const char16_t* const XNetReferer = u"XNet Client 1.0";
const char16_t* const XNetUserAgent = u"Mozilla/3.0 (compatible; Indy Library; XNet)";

// ---- servers ----

String TXServerItem::GetURL() const
{
    return u"http://www." + FDomain;
}

bool TXServerItem::AssignFrom(TPersistent* Source)
{
    // Only the domain is copied, and only from another server entry; the result always comes from
    // the base class.
    if (auto* Other = DynamicCast<TXServerItem>(Source))
        FDomain = Other->FDomain;
    return inherited::AssignFrom(Source);
}

TXServerItem* TXServers::AddServer(const String& Domain)
{
    TXServerItem* Item = Add();
    Item->SetDomain(Domain);
    return Item;
}

TXServerItem* TXServers::AddCodedServer(const char* CodedEntry)
{
    // The coded entry is turned back into bytes by xStr::DecodeOctal, and those bytes are read as
    // UTF-8 to form the Domain.
    const TCodePageString Bytes = xStr::DecodeOctal(TCodePageString { CodedEntry, CP_UTF8 });
    return AddServer(UTF8ToString(Bytes.Bytes));
}

String TXServers::ToString() const
{
    String Text;
    // Every domain, including the last, gets its own CR LF, so an empty list gives an empty text.
    for (Integer I = 0; I < Count(); ++I)
        Text += Items(I)->Domain() + u"\r\n";
    return Text;
}

void TXServers::AppendFrom(TCollection* Source)
{
    inherited::AppendFrom(Source);
    // Sorting happens once, after the whole source has been appended, not per item.
    if (Sorted)
        SortByName();
}

bool IsHttpURL(StringView Text)
{
    return Text.substr(0, 7) == u"http://";
}

// ---- writers ----

IXHTTPParamsWriter* TXCustomHTTPParamsWriter::AddLanguage()
{
    // All five names are always written; when the language or locale object is missing the value
    // is empty, so the server sees the same set of names either way.
    TXQVLocale* Locale = QVLocale();
    Add(u"lg", GetCurrentLgIDHex());
    Add(u"lgiso", Lg() ? Lg()->GetWord(2) : String());
    Add(u"loc", Locale ? Locale->GetUserLangIDHex() : String());
    Add(u"locp", Locale ? Locale->GetUserPrimaryLangIDHex() : String());
    Add(u"lociso", Locale ? Locale->GetUserISOName() : String());
    return this;
}

IXHTTPParamsWriter* TXCustomHTTPParamsWriter::AddScreen()
{
    // With no Screen the size is reported as "0x0", and the ratio is computed from zeros as well.
    const Integer W = Screen ? Screen->Width() : 0;
    const Integer H = Screen ? Screen->Height() : 0;
    Add(u"scr", IntToStr(W) + u"x" + IntToStr(H));
    Add(u"scrr", ScreenRatioDigit(W, H));
    return this;
}

IXHTTPParamsWriter* TXCustomHTTPParamsWriter::AddVersion()
{
    Add(u"version", QVVersion() ? QVVersion()->ProgramVersion().ToString() : String(u"0.0.0.0"));
    return this;
}

IXHTTPParamsWriter* TXCustomHTTPParamsWriter::AddLanguageAndScreen()
{
    // The language group is written first and then the screen group, and the writer returned is
    // the one from AddScreen.
    AddLanguage();
    return AddScreen();
}

IXHTTPParamsWriter* TXCustomHTTPParamsWriter::AddApp(const String& App, const String& Release, const String& Cgi)
{
    // The application triple always comes before the language group in the output.
    Add(u"app", App);
    Add(u"release", Release);
    Add(u"cgi", Cgi);
    return AddLanguage();
}

IXHTTPParamsWriter* TXPostParamsStringsWriter::Add(const String& Name, const String& Value)
{
    // Added straight to the list that FList points to, so the writer that owns the list and the
    // one attached to a caller's list behave alike.
    FList->Add(Name + u"=" + Value);
    return this;
}

String TXPostParamsStringsWriter::GetText()
{
    String Text;
    // Every line ends with CR LF, including the last one.
    for (Integer I = 0; I < FList->Count(); ++I)
        Text += FList->Strings(I) + u"\r\n";
    return Text;
}

void TXPostParamsWriter::Init()
{
    inherited::Init();
    // The writer's own list is created here and FList points into it; until Init has run, Add
    // would go through a null FList.
    FOwnList.reset(New<TStringList>());
    FList = FOwnList.get();
}

IXHTTPParamsWriter* TXGetParamsWriter::Add(const String& Name, const String& Value)
{
    // The '&' goes only between pairs: Add("a","1") then Add("b","x") gives "a=1&b=x".
    if (!FText.empty())
        FText += u"&";
    FText += Name + u"=" + Value;
    return this;
}

// ---- the service ----

namespace {

IPtr<IXHTTPParamsWriter> ListWriter(TStrings* List)
{
    // The writer does not own List, so the caller must keep List alive for as long as the writer
    // is used.
    auto* Writer = NewManaged<TXPostParamsStringsWriter>(2);
    Writer->SetList(List);
    return IPtr<IXHTTPParamsWriter>(Writer);
}

}

IPtr<IXHTTPParamsWriter> TXHTTPParamsService::CreateListWriter(TStrings* List)
{
    // Clearing is what separates this from AttachListWriter, which appends after the lines already
    // present.
    List->Clear();
    return ListWriter(List);
}

IPtr<IXHTTPParamsWriter> TXHTTPParamsService::AttachListWriter(TStrings* List)
{
    return ListWriter(List);
}

IPtr<IXHTTPParamsWriter> TXHTTPParamsService::CreatePostWriterWith(const String& Line)
{
    IPtr<IXHTTPParamsWriter> Writer(NewManaged<TXPostParamsWriter>(2));
    TOwnedPtr<TStringList> Lines(New<TStringList>());
    Lines->SetText(Line);
    for (Integer I = 0; I < Lines->Count(); ++I) {
        const String L = Lines->Strings(I);
        // The split is made at the first '=' only, so "a=b=c" becomes name "a" with value "b=c",
        // and a line without '=' becomes a name with an empty value.
        const size_t Eq = L.find(u'=');
        if (Eq == String::npos)
            Writer->Add(L, String());
        else
            Writer->Add(L.substr(0, Eq), L.substr(Eq + 1));
    }
    return Writer;
}

IPtr<IXHTTPParamsWriter> TXHTTPParamsService::CreatePostWriter()
{
    return IPtr<IXHTTPParamsWriter>(NewManaged<TXPostParamsWriter>(2));
}

IPtr<IXHTTPParamsWriter> TXHTTPParamsService::CreateGetWriter()
{
    return IPtr<IXHTTPParamsWriter>(NewManaged<TXGetParamsWriter>(2));
}

IPtr<IXHTTPParamsWriter> TXHTTPParamsService::CreateGetWriterWith(const String& Query)
{
    auto* Writer = NewManaged<TXGetParamsWriter>(2);
    // The query given is kept as it is, and later Add calls append "&name=value" after it whenever
    // it is non-empty.
    Writer->SetText(Query);
    return IPtr<IXHTTPParamsWriter>(Writer);
}

// ---- the registry ----

namespace {

// Our own content servers, coded as the stored form wants (octal groups):
// [a-e].content.lumeno.invalid.
const char* const DefaultServers[] = {
    "014100560143015701560164014501560164005601540165015501450156015700560151015601660141015401510144",
    "014200560143015701560164014501560164005601540165015501450156015700560151015601660141015401510144",
    "014300560143015701560164014501560164005601540165015501450156015700560151015601660141015401510144",
    "014400560143015701560164014501560164005601540165015501450156015700560151015601660141015401510144",
    "014500560143015701560164014501560164005601540165015501450156015700560151015601660141015401510144",
};

// This pointer is null before the unit initialises and again after it is finalised; every accessor
// below checks it.
TXServiceManager* GNetServices = nullptr;

void InitNetClasses()
{
    GNetServices = New<TXServiceManager>();
    // An empty list is registered and handed to the manager to own before the parameter service is
    // registered.
    auto* Empty = New<TXServers>(static_cast<TPersistent*>(nullptr));
    GNetServices->SetService<TXServers>(Empty);
    GNetServices->Own(Empty);
    GNetServices->RegisterInterface(IXHTTPParamsService::IID,
        static_cast<IXHTTPParamsService*>(NewManaged<TXHTTPParamsService>(2)));
    // Only after that is the default list built and passed through RegisterServerList.
    RegisterServerList(CreateDefaultServers());
}

void DoneNetClasses()
{
    // The pointer is set to null before the manager is deleted, so code that runs during that
    // deletion sees no registry.
    delete std::exchange(GNetServices, nullptr);
}

}

X_UNIT(XNetClasses, "XNetClasses", ({ "XCore.Classes", "XSpark.Lg", "XCore.Locale", "XCore.Version" }), &InitNetClasses,
    &DoneNetClasses)

TXServers* CreateDefaultServers()
{
    // Each coded default entry becomes one server item, in the order of the table.
    auto* List = New<TXServers>(static_cast<TPersistent*>(nullptr));
    for (const char* Entry : DefaultServers)
        List->AddCodedServer(Entry);
    return List;
}

void RegisterServerList(TXServers* List)
{
    // Without a registry the list is deleted at once, so ownership of List always leaves the
    // caller and List must not be used after the call.
    if (!GNetServices) {
        delete List;
        return;
    }
    GNetServices->SetService<TXServers>(List);
    GNetServices->Own(List);
}

TXServers* FindServerList()
{
    // Returns null when the unit is not initialised.
    return GNetServices ? GNetServices->GetService<TXServers>() : nullptr;
}

IPtr<IXHTTPParamsService> GetHTTPParamsService()
{
    return GNetServices ? GNetServices->GetInterface<IXHTTPParamsService>() : nullptr;
}

TXServiceManager* NetServices()
{
    return GNetServices;
}

// ---- the reply ----

void TXNetDataFiler::Create()
{
    inherited::Create();
    // The response stream exists from Create onward, which is why Response never returns null
    // after construction.
    FResponse.reset(New<TXRawStringStream>());
}

namespace {

// The text between the first Open (from From) and the next Close; empty
// when either is missing.
std::string_view Between(std::string_view Text, std::string_view Open, std::string_view Close)
{
    // Close is searched only from the end of Open: with Open "<a>" and Close "</a>" in "<a>x</a>",
    // A=0, Start=3 and B=4, so the result is "x".
    const size_t A = Text.find(Open);
    if (A == std::string_view::npos)
        return {};
    const size_t Start = A + Open.size();
    const size_t B = Text.find(Close, Start);
    if (B == std::string_view::npos)
        return {};
    return Text.substr(Start, B - Start);
}

// A decimal number; Default when it does not parse.
Integer ParseNumber(std::string_view Text, Integer Default)
{
    Integer Value = 0;
    // A text that does not parse, and an empty text, both give Default.
    return TryStrToInt(UTF8ToString(Text), Value) ? Value : Default;
}

Integer Radix25Digit(char C)
{
    // Only upper-case letters up to 'O' count as digits, so each digit lies in 0..24 and any other
    // character gives -1.
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'A' && C <= 'O')
        return C - 'A' + 10;
    return -1;
}

}

RawBytes DecodeRadix25(std::string_view Coded)
{
    RawBytes Out;
    Out.reserve(Coded.size());
    // Pairs are read two characters at a time: "1A" gives 1*25+10=35, which is written as that
    // character in UTF-8.
    for (size_t I = 0; I < Coded.size();) {
        const char C = Coded[I];
        // These four separators are recognised only at the start of a pair.
        if (C == 8 || C == 10 || C == 13 || C == 32) {
            Out += C;
            ++I;
            continue;
        }
        if (I + 1 >= Coded.size())
            break; // a lone last character
        const Integer Code = Radix25Digit(C) * 25 + Radix25Digit(Coded[I + 1]);
        I += 2;
        Out += StringToUTF8(String(1, Code < 0 ? char16_t(0xFFFD) : char16_t(Code)));
    }
    return Out;
}

RawBytes EncodeRadix25(const String& Text)
{
    static const char Digits[] = "0123456789ABCDEFGHIJKLMNO";
    RawBytes Out;
    for (char16_t C : Text) {
        if (C == 8 || C == 10 || C == 13 || C == 32) {
            Out += char(C);
        } else {
            // Characters from 625 up are written as 0x3F, which is "2D" (63/25=2, 63%25=13); 'A'
            // (65) becomes "2F".
            const Integer Code = C < 625 ? Integer(C) : 0x3F;
            Out += Digits[Code / 25];
            Out += Digits[Code % 25];
        }
    }
    return Out;
}

bool TXNetDataFiler::ParseBytes(std::string_view Reply)
{
    // All three fields are reset first, so a failed parse never leaves the previous status, format
    // or payload behind.
    FStatus = 0;
    FFormat = 0;
    FPayload.clear();
    const std::string_view Block = Between(Reply, "<cgi_status>", "</cgi_status>");
    const Integer Code = ParseNumber(Between(Block, "<code>", "</code>"), 0);
    // A missing, unparsable or out-of-range code becomes 0, which is the unreadable-reply case.
    FStatus = Code >= 0 && Code <= 3 ? Byte(Code) : 0;
    if (FStatus == 1) {
        const Integer Fmt = ParseNumber(Between(Block, "<format>", "</format>"), 0);
        // A missing format parses as 0, while a number outside 0..3 falls back to 2; only format 1
        // is decoded, and every other format keeps the payload bytes as they arrived.
        FFormat = Fmt >= 0 && Fmt <= 3 ? Byte(Fmt) : 2;
        // The first opening tag is paired with the last closing tag, so the payload may itself
        // contain the closing-tag text.
        const size_t A = Reply.find("<cgi_data>");
        const size_t B = Reply.rfind("</cgi_data>");
        if (A != std::string_view::npos && B != std::string_view::npos) {
            // 10 is the length of "<cgi_data>".
            const size_t Start = A + 10;
            // A closing tag before the opening one leaves the payload empty.
            const std::string_view Data = B > Start ? Reply.substr(Start, B - Start) : std::string_view();
            FPayload = FFormat == 1 ? DecodeRadix25(Data) : RawBytes(Data);
        }
    }
    // Status 2 still succeeds but records -1; status 3 and status 0 record an error and return
    // false.
    switch (FStatus) {
    case 1: return true;
    case 2: SetXError(-1, 0, String(), false); return true;
    case 3: SetXError(xecServerFailed, 0, String(), false); return false;
    default: SetXError(xecReadFailed, 0, String(), false); return false;
    }
}

bool TXNetDataFiler::Parse()
{
    // The bytes are copied out before Response is cleared, so Response is empty afterwards
    // whatever the outcome of the parse.
    const RawBytes Reply = FResponse->Data().Bytes;
    FResponse->Clear();
    return ParseBytes(Reply);
}
