/*
 * Tests a rich-edit window driven only through window messages, checking its text, lines,
 * selection, formats, streams, protection, undo and page layout. The fixture makes a hidden parent
 * whose procedure records each WM_NOTIFY code and each EN_CHANGE command in Codes and answers
 * EN_PROTECTED from AllowProtected, then creates the edit as that parent's child. Text, Put and
 * Select wrap the messages most tests use. TBytesCookie with ReadCookie and WriteCookie backs the
 * EDITSTREAM callbacks for EM_STREAMIN and EM_STREAMOUT, feeding input three bytes at a time. The
 * layout tests compare what a long-lived window draws with what freshly made windows draw.
 */
#include "platform/richedit/tests/RichTestSupport.h"
#include "platform/richedit/RichEditWindow.h"
#include "platform/richedit/RichLayout.h"
#include "platform/richedit/RtfReader.h"
#include "platform/win/WinApi.h"

using namespace RichTesting;

namespace {

// A hidden parent that records the notifications of its rich-edit child.
class RichEditWindow : public ::testing::Test {
protected:
    // A fatal failure here, such as a library that does not load, ends SetUp, and gtest then skips
    // the test body.
    void SetUp() override
    {
        const TRichEditLibrary* Lib = LoadRichEditLibrary(u"riched20.dll");
        ASSERT_TRUE(Lib);
        // The lambda captures this, so the parent writes into the fixture's Codes and reads its
        // AllowProtected. The parent exists before the edit, so the edit's first notifications
        // already reach it.
        Parent = CreateHiddenWindow([this](HWND W, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
            if (M == WM_NOTIFY) {
                const auto* H = reinterpret_cast<const NMHDR*>(LP);
                Codes.push_back(H->code);
                // Returning nonzero to EN_PROTECTED refuses the change and returning 0 lets it
                // through, so AllowProtected decides the outcome.
                if (H->code == EN_PROTECTED)
                    return AllowProtected ? 0 : 1;
                return 0;
            }
            // EN_CHANGE comes as WM_COMMAND with the code in HIWORD(wParam), not as WM_NOTIFY, so
            // it is recorded here and then still passed to DefWindowProc.
            if (M == WM_COMMAND && HIWORD(WP) == EN_CHANGE)
                Codes.push_back(EN_CHANGE);
            return DefWindowProc(W, M, WP, LP);
        });
        Edit = CreateWindowEx(0, Lib->ClassName, u"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 100, Parent);
        ASSERT_TRUE(Edit);
    }
    // Destroying the parent also destroys its child edit, so one call cleans up both.
    void TearDown() override { DestroyWindow(Parent); }

    // The zeroed 256-character buffer ends the string; WM_GETTEXT cuts off longer text, so the
    // tests keep their texts shorter than that.
    String Text()
    {
        Char Buffer[256] = {};
        SendMessage(Edit, WM_GETTEXT, 256, LPARAM(Buffer));
        return Buffer;
    }
    // wParam 1 makes the replacement undoable, which the undo test relies on. String(S) gives a
    // null-terminated copy that lives until SendMessage returns.
    void Put(StringView S) { SendMessage(Edit, EM_REPLACESEL, 1, LPARAM(String(S).c_str())); }
    void Select(LONG A, LONG B)
    {
        CHARRANGE R { A, B };
        SendMessage(Edit, EM_EXSETSEL, 0, LPARAM(&R));
    }

    HWND Parent = nullptr, Edit = nullptr;
    std::vector<UINT> Codes;
    bool AllowProtected = false;
};

// Data is the source for reads or the sink for writes, At is how far reads have got, and Fail
// makes every read return error 5.
struct TBytesCookie {
    RawBytes Data;
    size_t At = 0;
    bool Fail = false;
};

// A nonzero return ends the stream and is stored in EDITSTREAM::dwError. Once At reaches the end,
// N is 0, and *Done of 0 marks the end of input.
DWORD ReadCookie(UINT_PTR Cookie, Byte* Buffer, LONG Size, LONG* Done)
{
    auto* C = reinterpret_cast<TBytesCookie*>(Cookie);
    if (C->Fail)
        return 5;
    // Three bytes at a time, so characters and line breaks are split between reads.
    const size_t N = std::min<size_t>({ size_t(Size), 3, C->Data.size() - C->At });
    std::copy_n(C->Data.data() + C->At, N, Buffer);
    C->At += N;
    *Done = LONG(N);
    return 0;
}

DWORD WriteCookie(UINT_PTR Cookie, Byte* Buffer, LONG Size, LONG* Done)
{
    auto* C = reinterpret_cast<TBytesCookie*>(Cookie);
    C->Data.append(reinterpret_cast<const char*>(Buffer), size_t(Size));
    *Done = Size;
    return 0;
}

}

TEST_F(RichEditWindow, LibrariesAreLookedUpByFileNameAndTheSeamEmptiesThem)
{
    EXPECT_EQ(String(LoadRichEditLibrary(u"MSFTEDIT.DLL")->ClassName), u"RICHEDIT50W");
    EXPECT_FALSE(LoadRichEditLibrary(u"other.dll"));
    SetRichEditLibrariesAvailable(false);
    EXPECT_FALSE(LoadRichEditLibrary(u"RICHED20.DLL"));
    // Availability is switched back on here, because each later test's SetUp loads riched20.dll.
    SetRichEditLibrariesAvailable(true);
    EXPECT_TRUE(LoadRichEditLibrary(u"RICHED20.DLL"));
}

TEST_F(RichEditWindow, TextSelectionLinesAndNotifications)
{
    // Without this mask the edit sends neither EN_CHANGE nor EN_SELCHANGE, so Codes would stay
    // empty.
    SendMessage(Edit, EM_SETEVENTMASK, 0, LPARAM(ENM_CHANGE | ENM_SELCHANGE));
    Put(u"one\r\ntwo\nthree");
    // Both "\r\n" and a lone "\n" become one "\r", giving 13 characters.
    EXPECT_EQ(Text(), u"one\rtwo\rthree");
    EXPECT_EQ(Codes, (std::vector<UINT> { EN_CHANGE, EN_SELCHANGE }));
    EXPECT_EQ(SendMessage(Edit, EM_GETMODIFY, 0, 0), 1);
    EXPECT_EQ(SendMessage(Edit, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(Edit, EM_LINEINDEX, 2, 0), 8);
    EXPECT_EQ(SendMessage(Edit, EM_LINEINDEX, 3, 0), -1);
    // EM_LINELENGTH takes a character index: index 5 lies in "two", which has 3 characters.
    EXPECT_EQ(SendMessage(Edit, EM_LINELENGTH, 5, 0), 3);
    EXPECT_EQ(SendMessage(Edit, EM_EXLINEFROMCHAR, 0, 9), 2);
    // EM_GETLINE reads the buffer's capacity from its first element. It does not null-terminate,
    // so only the 3 returned characters are compared.
    Char Line[16] = { 16 };
    EXPECT_EQ(SendMessage(Edit, EM_GETLINE, 1, LPARAM(Line)), 3);
    EXPECT_EQ(String(Line, 3), u"two");

    Select(4, 7);
    CHARRANGE R;
    SendMessage(Edit, EM_EXGETSEL, 0, LPARAM(&R));
    EXPECT_EQ(R.cpMin, 4);
    EXPECT_EQ(R.cpMax, 7);
    EXPECT_EQ(SendMessage(Edit, EM_SELECTIONTYPE, 0, 0), SEL_TEXT | SEL_MULTICHAR);
    Char Sel[8];
    GETTEXTEX G;
    // cb counts bytes: 16 bytes are 8 characters, enough for "two" and its terminator.
    G.cb = sizeof(Sel);
    G.flags = GT_SELECTION;
    EXPECT_EQ(SendMessage(Edit, EM_GETTEXTEX, WPARAM(&G), LPARAM(Sel)), 3);
    EXPECT_EQ(String(Sel), u"two");

    FINDTEXTEXW F;
    // The range {0, -1} searches the whole text. Without FR_MATCHCASE, "THREE" matches "three" at
    // 8.
    F.chrg = { 0, -1 };
    F.lpstrText = u"THREE";
    EXPECT_EQ(SendMessage(Edit, EM_FINDTEXTEX, FR_DOWN, LPARAM(&F)), 8);
    EXPECT_EQ(SendMessage(Edit, EM_FINDTEXTEX, FR_DOWN | FR_MATCHCASE, LPARAM(&F)), -1);

    // The limit holds typing and replacing alike.
    SendMessage(Edit, EM_EXLIMITTEXT, 0, 14);
    Select(13, 13);
    Put(u"XYZ");
    EXPECT_EQ(Text(), u"one\rtwo\rthreeX");
}

TEST_F(RichEditWindow, FormatsCrossAsRecords)
{
    Put(u"ab cd");
    Select(0, 2);
    CHARFORMAT2W Cf;
    Cf.dwMask = CFM_BOLD | CFM_SIZE | CFM_FACE;
    Cf.dwEffects = CFE_BOLD;
    Cf.yHeight = 280;
    std::copy_n(u"Courier New", 11, Cf.szFaceName);
    EXPECT_EQ(SendMessage(Edit, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&Cf)), 1);
    Select(1, 4);
    CHARFORMAT2W Got;
    const DWORD Mask = DWORD(SendMessage(Edit, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&Got)));
    // Characters 0 and 1 are bold but 2 and 3 are not, so the mask leaves CFM_BOLD out while the
    // values themselves come from character 1.
    EXPECT_FALSE(Mask & CFM_BOLD) << "mixed over the range";
    EXPECT_TRUE(Got.dwEffects & CFE_BOLD) << "the first character's";
    EXPECT_EQ(Got.yHeight, 280);

    // A record of the wrong size is refused.
    CHARFORMAT2W Small;
    Small.cbSize = 60;
    EXPECT_EQ(SendMessage(Edit, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&Small)), 0);

    PARAFORMAT2 Pf;
    Pf.dwMask = PFM_ALIGNMENT | PFM_NUMBERING;
    Pf.wAlignment = PFA_CENTER;
    Pf.wNumbering = PFN_BULLET;
    SendMessage(Edit, EM_SETPARAFORMAT, 0, LPARAM(&Pf));
    PARAFORMAT2 P2;
    SendMessage(Edit, EM_GETPARAFORMAT, 0, LPARAM(&P2));
    EXPECT_EQ(P2.wAlignment, PFA_CENTER);
    EXPECT_EQ(P2.wNumbering, PFN_BULLET);
}

TEST_F(RichEditWindow, StreamsInAndOutInPieces)
{
    struct TCase {
        const char* Name;
        WPARAM Format;
        RawBytes Data;
        String Text;
    };
    // The UTF-16 case is read as [a \0 \r] [\0 \n \0] [b \0], so the CR code unit is split between
    // two reads and the CR LF still becomes one "\r". The UTF-8 case puts code page 65001 in the
    // high word of wParam along with SF_USECODEPAGE.
    const TCase Cases[] = {
        { "rtf", SF_RTF, R"({\rtf1\ansi {\b bold}\par x})", u"bold\rx" },
        { "utf-16 with CR LF split", SF_TEXT | SF_UNICODE, RawBytes("a\0\r\0\n\0b\0", 8), u"a\rb" },
        { "utf-8 split sequence", SF_TEXT | SF_USECODEPAGE | (WPARAM(65001) << 16), "\xEF\xBB\xBFx\xD0\x96y",
            u"x\u0416y" },
        { "ansi", SF_TEXT, "caf\xE9", u"caf\u00E9" },
    };
    // Without SFF_SELECTION each stream-in replaces the whole text, so each expectation is that
    // case's text alone.
    for (const TCase& C : Cases) {
        TBytesCookie Cookie { C.Data };
        EDITSTREAM S;
        S.dwCookie = UINT_PTR(&Cookie);
        S.pfnCallback = &ReadCookie;
        SendMessage(Edit, EM_STREAMIN, C.Format, LPARAM(&S));
        EXPECT_EQ(S.dwError, 0u) << C.Name;
        EXPECT_EQ(Text(), C.Text) << C.Name;
    }

    // Not rich text: an error, and the text stays.
    TBytesCookie Plain { "Hello" };
    EDITSTREAM S;
    S.dwCookie = UINT_PTR(&Plain);
    S.pfnCallback = &ReadCookie;
    SendMessage(Edit, EM_STREAMIN, SF_RTF, LPARAM(&S));
    EXPECT_NE(S.dwError, 0u);
    EXPECT_EQ(Text(), u"caf\u00E9");
    // A failing reader is an error too.
    TBytesCookie Failing { "x", 0, true };
    S.dwCookie = UINT_PTR(&Failing);
    SendMessage(Edit, EM_STREAMIN, SF_TEXT, LPARAM(&S));
    EXPECT_EQ(S.dwError, 5u);

    Select(4, 4);
    Put(u"\r\n2");
    TBytesCookie Out;
    EDITSTREAM W;
    W.dwCookie = UINT_PTR(&Out);
    W.pfnCallback = &WriteCookie;
    SendMessage(Edit, EM_STREAMOUT, SF_TEXT, LPARAM(&W));
    // The paragraph mark inserted at 4 goes out as CR LF in plain text.
    EXPECT_EQ(Out.Data, "caf\xE9\r\n2");
    Out.Data.clear();
    SendMessage(Edit, EM_STREAMOUT, SF_RTF, LPARAM(&W));
    TRichDocument Back;
    EXPECT_EQ(ReadRtf(Out.Data, Back), rrOk);
    EXPECT_EQ(Back.Text(), u"caf\u00E9\r2");
}

TEST_F(RichEditWindow, ProtectedTextAsksTheParentAndUndoKeepsItsLimit)
{
    // Only EN_PROTECTED is in the mask, so Codes can hold nothing else here.
    SendMessage(Edit, EM_SETEVENTMASK, 0, LPARAM(ENM_PROTECTED));
    Put(u"keep this");
    Select(0, 4);
    CHARFORMAT2W Cf;
    Cf.dwMask = CFM_PROTECTED;
    Cf.dwEffects = CFE_PROTECTED;
    SendMessage(Edit, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&Cf));
    // Characters 1 to 3 lie inside the protected 0 to 4, so the parent is asked, and at first it
    // refuses.
    Select(1, 3);
    Put(u"X");
    EXPECT_EQ(Text(), u"keep this");
    EXPECT_EQ(Codes, (std::vector<UINT> { EN_PROTECTED }));
    AllowProtected = true;
    Put(u"X");
    // Replacing "ee" (characters 1 to 3) with "X" gives "kXp this".
    EXPECT_EQ(Text(), u"kXp this");

    // After the three puts the text is "kX123p this". With room for only two undo steps, two undos
    // leave "kX1p this" and the older steps are gone.
    EXPECT_EQ(SendMessage(Edit, EM_SETUNDOLIMIT, 2, 0), 2);
    for (const Char* S : { u"1", u"2", u"3" })
        Put(S);
    EXPECT_EQ(SendMessage(Edit, WM_UNDO, 0, 0), 1);
    EXPECT_EQ(SendMessage(Edit, WM_UNDO, 0, 0), 1);
    EXPECT_EQ(SendMessage(Edit, EM_CANUNDO, 0, 0), 0);
    EXPECT_EQ(Text(), u"kX1p this");
}

TEST_F(RichEditWindow, FormatRangeAnswersTheNextCharacterAndTheBottom)
{
    String Long;
    for (int I = 0; I < 40; ++I)
        Long += u"line\r";
    Put(Long);
    FORMATRANGE F;
    F.rc = { 0, 0, 4 * 1440, 1440 };
    F.rcPage = F.rc;
    F.chrg = { 0, -1 };
    // With hdc null this is only a measuring pass. 40 lines of 5 characters, 200 in all, do not
    // fit a one-inch page, so Next stops short.
    const LRESULT Next = SendMessage(Edit, EM_FORMATRANGE, 0, LPARAM(&F));
    EXPECT_GT(Next, 0);
    EXPECT_LT(Next, LRESULT(Long.size()));
    EXPECT_GT(F.rc.bottom, 0);
    EXPECT_LE(F.rc.bottom, 1440);
    // An EM_FORMATRANGE with lParam 0 releases the control's cached layout and answers 0.
    EXPECT_EQ(SendMessage(Edit, EM_FORMATRANGE, 0, 0), 0);

    // A page measured first draws what a page laid out anew draws; a text
    // changed in between is laid out again, not drawn from the measure.
    auto Drawn = [&](bool MeasureFirst, const std::function<void()>& Between) {
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        Bmp->SetPixelFormat(pf24bit);
        Bmp->SetSize(96 * 4, 96);
        F.rc = F.rcPage;
        F.hdc = F.hdcTarget = nullptr;
        if (MeasureFirst)
            SendMessage(Edit, EM_FORMATRANGE, 0, LPARAM(&F));
        Between();
        F.rc = F.rcPage;
        F.hdc = F.hdcTarget = Bmp->Canvas();
        const LRESULT Took = SendMessage(Edit, EM_FORMATRANGE, 1, LPARAM(&F));
        SendMessage(Edit, EM_FORMATRANGE, 0, 0);
        std::vector<TColor> Pixels;
        for (Integer Y = 0; Y < Bmp->Height(); ++Y)
            for (Integer X = 0; X < Bmp->Width(); ++X)
                Pixels.push_back(Bmp->Pixel(X, Y));
        return std::make_pair(Took, Pixels);
    };
    const auto Fresh = Drawn(false, [] {});
    EXPECT_EQ(Drawn(true, [] {}), Fresh);
    Select(0, 0);
    Put(u"A wider first line of words\r");
    const auto Changed = Drawn(true, [] {});
    EXPECT_NE(Changed, Fresh);
    Select(0, 0);
    Put(u"Again: ");
    // "Again: " has 7 characters and Between deletes it after the measure, so the drawn text
    // equals Changed's. Equal pixels show that the draw used the current text, not the measured
    // one.
    const auto ChangedBetween = Drawn(true, [&] {
        Select(0, 7);
        Put(u"");
    });
    EXPECT_EQ(ChangedBetween, Changed);
}

TEST_F(RichEditWindow, AHandlerThatDestroysTheWindowEndsTheMessage)
{
    // Victim is captured by reference, so the handler destroys the window created below, not Edit.
    HWND Victim = Edit;
    HWND Owner = CreateHiddenWindow([&Victim](HWND W, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
        if (M == WM_COMMAND && HIWORD(WP) == EN_CHANGE)
            DestroyWindow(Victim);
        return DefWindowProc(W, M, WP, LP);
    });
    Victim = CreateWindowEx(0, u"RichEdit20W", u"", WS_CHILD, 0, 0, 100, 50, Owner);
    // The mask also asks for selection and resize notices, which the edit might send after the
    // EN_CHANGE whose handler destroyed it.
    SendMessage(Victim, EM_SETEVENTMASK, 0, LPARAM(ENM_CHANGE | ENM_SELCHANGE | ENM_REQUESTRESIZE));
    SendMessage(Victim, EM_REPLACESEL, 0, LPARAM(u"gone"));
    EXPECT_FALSE(IsWindow(Victim));
    EXPECT_FALSE(RichEditWindowOf(Victim));
    DestroyWindow(Owner);
}

// A window laid out at one width after another (a panel being resized)
// draws at each what a window given the same text for the first time
// draws there, the same back and forth; and a change of the text, of a
// character's format or of the paragraph's format is drawn as a fresh
// window draws it, however often the old text was laid out before.
TEST_F(RichEditWindow, EveryWidthAndEveryChangeDrawsAsAFreshWindow)
{
    const RawBytes Description = R"({\rtf1 Pack 7: {\b winter 7} pictures of mountains 7, lakes and {\i snowy 7})"
                                 R"( forests, forty in all, for every month of the year 7.\par )"
                                 R"(A second paragraph, {\fs28 larger} in part, with a tab\tab and more words.})";
    auto Load = [](HWND Window, const RawBytes& Rtf) {
        TBytesCookie Cookie { Rtf };
        EDITSTREAM S;
        S.dwCookie = UINT_PTR(&Cookie);
        S.pfnCallback = &ReadCookie;
        SendMessage(Window, EM_STREAMIN, SF_RTF, LPARAM(&S));
        ASSERT_EQ(S.dwError, 0u);
    };
    // What Window draws at Width pixels: measured first (as a rendering to
    // a bitmap sizes it), then drawn; the character after the page, its
    // bottom and the pixels.
    struct TDrawn {
        LRESULT Next = 0;
        LONG Bottom = 0;
        std::vector<TColor> Pixels;
        bool operator==(const TDrawn&) const = default;
    };
    // Width pixels times 15 gives twips at 96 dpi. The measuring pass fixes the bottom, the bitmap
    // is sized to it and painted white, and then the render pass draws onto it.
    auto Draw = [](HWND Window, Integer Width, const std::string& Name) {
        FORMATRANGE F;
        F.rcPage = F.rc = { 0, 0, LONG(Width * 15), 1440 * 3 };
        F.chrg = { 0, -1 };
        F.DpiX = F.DpiY = 96;
        SendMessage(Window, EM_FORMATRANGE, 0, LPARAM(&F));
        TDrawn D;
        D.Bottom = F.rc.bottom;
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        Bmp->SetPixelFormat(pf24bit);
        Bmp->SetSize(Width, TwipsToPixels(F.rc.bottom, 96));
        Bmp->Canvas()->Brush()->SetColor(clWhite);
        Bmp->Canvas()->FillRect(Rect(0, 0, Bmp->Width(), Bmp->Height()));
        F.rc = F.rcPage;
        F.hdc = F.hdcTarget = Bmp->Canvas();
        D.Next = SendMessage(Window, EM_FORMATRANGE, 1, LPARAM(&F));
        SendMessage(Window, EM_FORMATRANGE, 0, 0);
        for (Integer Y = 0; Y < Bmp->Height(); ++Y)
            for (Integer X = 0; X < Bmp->Width(); ++X)
                D.Pixels.push_back(Bmp->Pixel(X, Y));
        if (!Name.empty())
            SaveRendering(Bmp.get(), "richedit-width-" + Name + ".png");
        return D;
    };
    // The same steps on a window made for this drawing alone.
    auto Fresh = [&](const std::function<void(HWND)>& Steps, Integer Width) {
        const HWND Window = CreateWindowEx(0, u"RichEdit20W", u"", WS_CHILD, 0, 0, 300, 100, Parent);
        Steps(Window);
        TDrawn D = Draw(Window, Width, "");
        DestroyWindow(Window);
        return D;
    };
    std::function<void(HWND)> Steps = [&](HWND W) { Load(W, Description); };
    Steps(Edit);
    // 420 is followed by 421, one pixel wider, and widths are revisited after narrower ones, so
    // any layout kept from an earlier width gets reused.
    const Integer Widths[] = { 420, 300, 421, 160, 300, 420 };
    for (size_t I = 0; I < std::size(Widths); ++I) {
        const TDrawn Kept = Draw(Edit, Widths[I], std::to_string(Widths[I]) + "-" + std::to_string(I));
        EXPECT_EQ(Kept, Fresh(Steps, Widths[I])) << "width " << Widths[I] << ", step " << I;
        EXPECT_GT(Kept.Bottom, 0);
    }

    // A static lambda can be called from the capture-less lambdas in Changes without being
    // captured.
    static constexpr auto Select = [](HWND W, LONG From, LONG To) {
        CHARRANGE R { From, To };
        SendMessage(W, EM_EXSETSEL, 0, LPARAM(&R));
    };
    struct TChange {
        const char* Name;
        std::function<void(HWND)> Step;
    };
    const TChange Changes[] = {
        { "text",
            [](HWND W) {
                Select(W, 5, 5);
                SendMessage(W, EM_REPLACESEL, 1, LPARAM(u"and more "));
            } },
        { "bold",
            [](HWND W) {
                Select(W, 20, 40);
                CHARFORMAT2W Cf;
                Cf.dwMask = CFM_BOLD;
                Cf.dwEffects = CFE_BOLD;
                SendMessage(W, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&Cf));
            } },
        { "size",
            [](HWND W) {
                Select(W, 0, 4);
                CHARFORMAT2W Cf;
                Cf.dwMask = CFM_SIZE;
                Cf.yHeight = 400;
                SendMessage(W, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&Cf));
            } },
        { "centred",
            [](HWND W) {
                Select(W, 3, 3);
                PARAFORMAT2 Pf;
                Pf.dwMask = PFM_ALIGNMENT | PFM_STARTINDENT;
                Pf.wAlignment = PFA_CENTER;
                Pf.dxStartIndent = 300;
                SendMessage(W, EM_SETPARAFORMAT, 0, LPARAM(&Pf));
            } },
    };
    for (const TChange& C : Changes) {
        C.Step(Edit);
        // Before is a copy of the previous Steps. Capturing Steps by reference would make the new
        // function call itself without end.
        Steps = [Before = Steps, Step = C.Step](HWND W) {
            Before(W);
            Step(W);
        };
        for (const Integer Width : { 300, 301 })
            EXPECT_EQ(Draw(Edit, Width, std::string(C.Name) + "-" + std::to_string(Width)), Fresh(Steps, Width))
                << C.Name << " at " << Width;
    }
}
