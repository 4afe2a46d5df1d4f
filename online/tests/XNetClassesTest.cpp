/*
 * Tests the network helpers one at a time. These are the reply parser, which splits a CGI reply
 * into status, format and payload; the radix-25 payload coding; the HTTP parameter writers; the
 * screen ratio digit; and the server lists with their registry of default servers. ParseReply
 * feeds raw reply text into a fresh filer and gathers Parse's result, the global error code and
 * the parsed fields into one TParsed, so each table row is compared field by field. The writer
 * test loads the built-in English words and clears them again, so no other test sees them.
 */
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.ServiceManager.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/core/XSpark.Lg.h"
#include "online/XNetClasses.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>

using Testing::U8;

namespace {

// One parse outcome: Parse's return value, the global error code after it, and the filer's status,
// format and payload.
struct TParsed {
    bool Result;
    Integer Error;
    Byte Status;
    Byte Format;
    std::string Payload;
};

TParsed ParseReply(const std::string& Reply)
{
    TOwnedPtr<TXNetDataFiler> Filer(New<TXNetDataFiler>());
    Filer->Response()->Write(Reply.data(), Int64(Reply.size()));
    // The error code is global, so it is cleared first; otherwise a code left by an earlier row
    // would be read as this reply's.
    ClearXError();
    const bool Ok = Filer->Parse();
    // Parse consumes the response stream on every path, failed ones included, so this check runs
    // for each row.
    EXPECT_EQ(Filer->Response()->Size(), 0) << "the response stream is emptied";
    return { Ok, GetXErrorCode(), Filer->Status(), Filer->Format(), Filer->Payload() };
}

// Wraps the given tags in the status block that Parse looks for before anything else.
std::string Status(const std::string& Inner)
{
    return "<cgi_status>" + Inner + "</cgi_status>";
}

} // namespace

TEST(XNetDataFiler, RepliesParseByTheirStatusBlock)
{
    // The common success block: code 1 with format 0, to which most rows append a payload block.
    const std::string Ok = Status("<code>1</code><format>0</format>");
    const struct {
        const char* Name;
        std::string Reply;
        TParsed Want;
    } Cases[] = {
        { "payload runs to the last closing tag", Ok + "<cgi_data>A</cgi_data>B</cgi_data>",
            { true, 0, 1, 0, "A</cgi_data>B" } },
        { "no format tag: as it stands", Status("<code>1</code>") + "<cgi_data>x y</cgi_data>",
            { true, 0, 1, 0, "x y" } },
        { "format 7 counts as 2", Status("<code>1</code><format>7</format>") + "<cgi_data>q</cgi_data>",
            { true, 0, 1, 2, "q" } },
        { "format 1 decodes", Status("<code>1</code><format>1</format>") + "<cgi_data>0A 0B10</cgi_data>",
            { true, 0, 1, 1, "\n \x0b\x19" } },
        { "success without a payload block", Ok, { true, 0, 1, 0, "" } },
        { "data closing before it opens: empty", Ok + "</cgi_data>junk<cgi_data>", { true, 0, 1, 0, "" } },
        { "quiet end", Status("<code>2</code>"), { true, -1, 2, 0, "" } },
        { "the server failed", Status("<code>3</code>") + "<cgi_data>ignored</cgi_data>", { false, 1003, 3, 0, "" } },
        { "unknown code", Status("<code>9</code>"), { false, 44, 0, 0, "" } },
        { "empty reply", "", { false, 44, 0, 0, "" } },
        { "code outside a status block", "<code>1</code><cgi_data>x</cgi_data>", { false, 44, 0, 0, "" } },
        { "a number that does not parse", Status("<code>1x</code>"), { false, 44, 0, 0, "" } },
        { "status block never closed (truncated)", "<cgi_status><code>1</code><format>0", { false, 44, 0, 0, "" } },
        { "tags match case-sensitively", "<CGI_STATUS><code>1</code></CGI_STATUS>", { false, 44, 0, 0, "" } },
    };
    // Codes 1 and 2 parse as true, 2 with error -1 and no payload; code 3 fails with 1003 and
    // drops its payload; an unknown code or a missing, unclosed or differently cased status block
    // fails with 44 and leaves status 0.
    for (const auto& C : Cases) {
        const TParsed Got = ParseReply(C.Reply);
        EXPECT_EQ(Got.Result, C.Want.Result) << C.Name;
        EXPECT_EQ(Got.Error, C.Want.Error) << C.Name;
        EXPECT_EQ(Got.Status, C.Want.Status) << C.Name;
        EXPECT_EQ(Got.Format, C.Want.Format) << C.Name;
        EXPECT_EQ(Got.Payload, C.Want.Payload) << C.Name;
    }
}

TEST(XNetDataFiler, Radix25CodingOfPayloads)
{
    const struct {
        const char* Name;
        std::string Coded;
        std::string Want;
    } Cases[] = {
        { "blank, LF, CR and backspace stand for themselves", "\b\n\r ", "\b\n\r " },
        { "tab is not one of them: it starts a group", "\t0", "\xEF\xBF\xBD" },
        { "group 10 is code 25", "10", "\x19" },
        { "the highest group", "OO", "\xC9\xB0" }, // 624
        { "a bad first digit gives a negative code: U+FFFD", "z5", "\xEF\xBF\xBD" },
        { "a bad second digit of a positive group keeps its value", "3z", "J" }, // 3*25-1 = 74
        { "a lone last character is dropped", "2E3", "@" }, // 2 * 25 + 14
        { "a lone character alone", "2", "" },
        { "lower case is not a digit", "0a", "\xEF\xBF\xBD" },
    };
    // Digits run 0-9 and then upper-case letters, and a pair gives first*25+second: "OO" is
    // 24*25+24 = 624 and "2E" is 2*25+14 = 64. Each code is then written as UTF-8.
    for (const auto& C : Cases)
        EXPECT_EQ(DecodeRadix25(C.Coded), C.Want) << C.Name;
    // U+0270 is 624, the largest value a pair can hold, so the round trip covers the whole range;
    // CR and LF pass through unchanged.
    const String Text = u"Grüße, \u0250 \u0270\r\nx";
    EXPECT_EQ(DecodeRadix25(EncodeRadix25(Text)), StringToUTF8(Text));
}

TEST(XNetParams, WritersAssembleTheirText)
{
    // Every later call goes through the service, so the test stops here if there is none.
    IPtr<IXHTTPParamsService> Service = GetHTTPParamsService();
    ASSERT_TRUE(Service);
    IPtr<IXHTTPParamsWriter> Get = Service->CreateGetWriter();
    // Add returns the writer itself, so calls chain.
    Get->Add(u"a", u"1")->Add(u"b", u"x y");
    EXPECT_EQ(U8(Get->GetText()), "a=1&b=x y");
    // The With variants start from existing text and append after it with the writer's own
    // separator: "&" for GET.
    EXPECT_EQ(U8(Service->CreateGetWriterWith(u"q=0")->Add(u"a", u"1")->GetText()), "q=0&a=1");

    IPtr<IXHTTPParamsWriter> Post = Service->CreatePostWriter();
    Post->Add(u"a", u"1")->Add(u"b", u"x y");
    // POST ends every line, the last one too, in CRLF, while GET joins pairs with "&" and adds
    // none at the end; neither writer escapes the blank in "x y".
    EXPECT_EQ(U8(Post->GetText()), "a=1\r\nb=x y\r\n");
    EXPECT_EQ(U8(Service->CreatePostWriterWith(u"p=1\r\nq=2")->Add(u"r", u"3")->GetText()), "p=1\r\nq=2\r\nr=3\r\n");

    TOwnedPtr<TStringList> List(New<TStringList>());
    List->Add(u"old=1");
    // Attaching keeps the list's lines (old=1 plus n=2 makes two), while creating a list writer
    // empties the list first, so only n=3 remains.
    Service->AttachListWriter(List.get())->Add(u"n", u"2");
    EXPECT_EQ(List->Count(), 2);
    Service->CreateListWriter(List.get())->Add(u"n", u"3");
    EXPECT_EQ(U8(List->Text()), "n=3\r\n");

    // The standard groups, in their order.
    IPtr<IXHTTPParamsWriter> App = Service->CreatePostWriter();
    // The expected names fix the order: first the app group, then the language and locale groups,
    // then the screen group, then the version.
    App->AddApp(u"lumeno", u"pq", u"toc")->AddScreen()->AddVersion();
    TOwnedPtr<TStringList> Lines(New<TStringList>());
    Lines->SetText(App->GetText());
    std::vector<std::string> Names;
    for (Integer I = 0; I < Lines->Count(); ++I)
        Names.push_back(U8(Lines->Names(I)));
    EXPECT_EQ(Names,
        (std::vector<std::string> { "app", "release", "cgi", "lg", "lgiso", "loc", "locp", "lociso", "scr", "scrr",
            "version" }));
    EXPECT_EQ(U8(Lines->Values(u"app")), "lumeno");
    // Only the length of the loc value is fixed: four characters, whatever the machine's locale.
    EXPECT_EQ(U8(Lines->Values(u"loc")).size(), 4u);

    // The built-in English names its language for the servers.
    ::LoadEnglishWords();
    Lines->SetText(Service->CreatePostWriter()->AddLanguage()->GetText());
    EXPECT_EQ(U8(Lines->Values(u"lgiso")), "en");
    Lg()->Words()->Clear();
}

TEST(XNetParams, ScreenRatioDigit)
{
    const struct {
        Integer W, H;
        const char* Want;
    } Cases[] = { { 1024, 768, "3" }, { 1920, 1080, "7" }, { 1280, 1024, "2" }, { 800, 800, "0" }, { 10, 0, "0" } };
    for (const auto& C : Cases)
        EXPECT_EQ(U8(ScreenRatioDigit(C.W, C.H)), C.Want) << C.W << "x" << C.H;
}

TEST(XNetServers, CodedDefaultsAndTheRegistry)
{
    TXServers* Registered = FindServerList();
    ASSERT_TRUE(Registered);
    // The registry holds five default servers. Every domain ends in .invalid, a top-level name
    // reserved never to resolve.
    ASSERT_EQ(Registered->Count(), 5);
    EXPECT_EQ(U8(Registered->Items(0)->Domain()), "a.content.lumeno.invalid");
    EXPECT_EQ(U8(Registered->Items(0)->GetURL()), "http://www.a.content.lumeno.invalid");
    for (Integer I = 0; I < Registered->Count(); ++I)
        EXPECT_TRUE(U8(Registered->Items(I)->Domain()).ends_with(".invalid"));

    TOwnedPtr<TXServers> List(New<TXServers>(static_cast<TPersistent*>(nullptr)));
    List->AddServer(u"b.example.invalid");
    List->AddCodedServer("014100560170"); // "a.x"
    // ToString writes one domain per line, each ending in CRLF, in the order they were added.
    EXPECT_EQ(U8(List->ToString()), "b.example.invalid\r\na.x\r\n");
    TOwnedPtr<TXServers> Sorted(New<TXServers>(static_cast<TPersistent*>(nullptr)));
    Sorted->Sorted = true;
    // Copying into a list with Sorted set orders the domains, so "a.x" now comes first.
    Sorted->AppendFrom(List.get());
    EXPECT_EQ(U8(Sorted->ToString()), "a.x\r\nb.example.invalid\r\n");

    EXPECT_TRUE(IsHttpURL(u"http://www.x"));
    EXPECT_FALSE(IsHttpURL(u"HTTP://www.x"));
    EXPECT_FALSE(IsHttpURL(u"https://www.x"));
}
