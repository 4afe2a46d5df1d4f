/*
 * Runs the rich-edit window class on top of an editor object (FEditor) and the layout engine.
 * RichEditWindowProc makes one TRichEditWindow per handle on its first message and passes every
 * message to Message, which turns the caller's records (CHARFORMAT2W, PARAFORMAT2, EDITSTREAM,
 * FORMATRANGE and the rest) into calls on the editor and its document. After an edit, Changed or
 * SelectionChanged sends the notifications that the event mask allows. Painting, hit testing,
 * scrolling and caret movement all work from LaidOut, which lays the text out in twips and keeps
 * the result in FLayout. Any notification may destroy the window, so code that runs after one
 * first checks that RichEditWindowOf(handle) == this before it touches members.
 */
#include "platform/richedit/RichEditWindow.h"
#include "platform/gdi/Canvas.h"
#include "platform/richedit/RichLayout.h"
#include "platform/richedit/RichStreams.h"
#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/Cursors.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/Painting.h"
#include "platform/win/WinApi.h"
#include "platform/win/Rects.h"
#include "platform/win/WindowTree.h"
#include <algorithm>
#include <optional>
#include <map>
#include <memory>

namespace {

// Each entry pairs a file name, which LoadRichEditLibrary matches while ignoring case, with the
// window class it registers for that file.
constexpr TRichEditLibrary Libraries[] = {
    { u"MSFTEDIT.DLL", u"RICHEDIT50W", 41 },
    { u"RICHED20.DLL", u"RichEdit20W", 30 },
    { u"RICHED32.DLL", u"RICHEDIT", 10 },
};
// Set through SetRichEditLibrariesAvailable; while it is false, LoadRichEditLibrary finds no
// library and registers no class.
bool LibrariesAvailable = true;

// Windows of the rich-edit classes by handle; each window's messages come
// on its own thread, so the map is guarded for the handles of several.
std::map<HWND, std::unique_ptr<TRichEditWindow>>& Windows()
{
    // One map for all windows, built on first use. It owns each window's state through unique_ptr.
    // RichEditWindowProc adds entries and removes them on WM_NCDESTROY.
    static std::map<HWND, std::unique_ptr<TRichEditWindow>> Map;
    return Map;
}

// Streams move in pieces of this many bytes, as the control's buffer would.
constexpr LONG StreamPiece = 4096;

// Ignores the case of ASCII letters only: a to z are folded to upper case by subtracting 32, and
// any other character must match exactly. So "riched20.dll" equals "RICHED20.DLL", but non-ASCII
// letters that differ in case do not match.
bool SameName(StringView A, StringView B)
{
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](Char X, Char Y) {
        return (X >= u'a' && X <= u'z' ? X - 32 : X) == (Y >= u'a' && Y <= u'z' ? Y - 32 : Y);
    });
}

// Index is LOGPIXELSX or LOGPIXELSY. A zero or negative answer falls back to DefaultScreenDPI, so
// pixel and twip conversions never divide by or multiply with 0.
Integer ScreenDpi(Integer Index)
{
    const Integer Dpi = GetScreenDeviceCaps(Index);
    return Dpi > 0 ? Dpi : DefaultScreenDPI;
}

// The layout of the whole document in one column as wide as the client area.
TRichPage LayOut(const TRichDocument& Doc, Integer ClientWidth, TRichLayoutCache& Cache)
{
    // The client width becomes twips at the screen's horizontal resolution and is kept at least 1.
    // Only the width limits wrapping; the height is the fixed bound MaxTwips * 64.
    const Integer Width = std::max<Integer>(PixelsToTwips(ClientWidth, ScreenDpi(LOGPIXELSX)), 1);
    return FormatRange(Doc, 0, Rect(0, 0, Width, MaxTwips * 64), true, &Cache);
}

// X in twips of character Pos on Line (a piece spreads its width evenly:
// the engine draws words whole).
Integer XOfChar(const TRichLine& Line, Integer Pos)
{
    // Finds the piece that holds Pos and interpolates inside it. Example: a piece at X 100, 300
    // wide, covering characters 10 to 13, puts character 12 at 100 + 300*2/3 = 300. Int64 keeps
    // Width times the offset from overflowing, and the max with 1 guards an empty piece.
    for (const TRichLine::TPiece& P : Line.Pieces)
        if (Pos >= P.Start && Pos < P.End)
            return P.X + Integer(Int64(P.Width) * (Pos - P.Start) / std::max(P.End - P.Start, 1));
    // When Pos lies past every piece (the end of the line or a line with no pieces), the answer is
    // the right edge of the last piece, or 0 when there are no pieces.
    return Line.Pieces.empty() ? 0 : Line.Pieces.back().X + Line.Pieces.back().Width;
}

// The line moved by Dx, Dy twips.
TRichLine Moved(TRichLine Line, Integer Dx, Integer Dy)
{
    // The line is taken by value, so the caller's line stays where it was. Top moves by Dy, and
    // the bullet and every piece move by Dx.
    Line.Top += Dy;
    Line.BulletX += Dx;
    for (TRichLine::TPiece& P : Line.Pieces)
        P.X += Dx;
    return Line;
}

// Mask says which fields of the record are valid. The face name is cut at MaxFaceName characters.
// Fields not set here keep their zero initializers, and so do the unused characters of szFaceName.
CHARFORMAT2W ToRecord(const TRichCharFormat& F, Cardinal Mask)
{
    CHARFORMAT2W R;
    R.dwMask = Mask;
    R.dwEffects = F.Effects;
    R.yHeight = F.Height;
    R.yOffset = F.Offset;
    R.crTextColor = DWORD(F.TextColor);
    R.crBackColor = DWORD(F.BackColor);
    R.bCharSet = F.Charset;
    R.bPitchAndFamily = F.PitchAndFamily;
    R.wWeight = F.Weight;
    std::copy_n(F.FaceName.begin(), std::min(F.FaceName.size(), MaxFaceName), R.szFaceName);
    return R;
}

// Height and offset pass through the clamp helpers, and both colours keep only their low 24 bits.
// The face name ends at the first zero, or after MaxFaceName characters when there is no zero.
TRichCharFormat FromRecord(const CHARFORMAT2W& R)
{
    TRichCharFormat F;
    F.Effects = R.dwEffects;
    F.Height = ClampCharHeight(R.yHeight);
    F.Offset = ClampTwips(R.yOffset);
    F.TextColor = TColor(R.crTextColor & 0xFFFFFF);
    F.BackColor = TColor(R.crBackColor & 0xFFFFFF);
    F.Charset = R.bCharSet;
    F.PitchAndFamily = R.bPitchAndFamily;
    F.Weight = R.wWeight;
    const Char* End = std::find(R.szFaceName, R.szFaceName + MaxFaceName, Char(0));
    F.FaceName.assign(R.szFaceName, End);
    return F;
}

// Copies the paragraph fields named here into a record whose other fields keep their zero
// initializers. The whole Tabs array is copied, whatever TabCount holds.
PARAFORMAT2 ToRecord(const TRichParaFormat& F, Cardinal Mask)
{
    PARAFORMAT2 R;
    R.dwMask = Mask;
    R.wNumbering = F.Numbering;
    R.dxStartIndent = F.StartIndent;
    R.dxRightIndent = F.RightIndent;
    R.dxOffset = F.Offset;
    R.wAlignment = F.Alignment;
    R.cTabCount = std::int16_t(F.TabCount);
    std::copy(F.Tabs.begin(), F.Tabs.end(), R.rgxTabs);
    R.dySpaceBefore = F.SpaceBefore;
    R.dySpaceAfter = F.SpaceAfter;
    R.dyLineSpacing = F.LineSpacing;
    R.bLineSpacingRule = F.LineSpacingRule;
    return R;
}

// Every value from the caller is bounded before it reaches the engine. Indents and spacings go
// through ClampTwips; an alignment outside PFA_LEFT..PFA_JUSTIFY becomes PFA_LEFT; the tab count
// is clamped to 0..MAX_TAB_STOPS; a line-spacing rule above 5 becomes 0. All MAX_TAB_STOPS tab
// slots are copied, even when fewer are counted.
TRichParaFormat FromRecord(const PARAFORMAT2& R)
{
    TRichParaFormat F;
    F.Numbering = R.wNumbering;
    F.StartIndent = ClampTwips(R.dxStartIndent);
    F.RightIndent = ClampTwips(R.dxRightIndent);
    F.Offset = ClampTwips(R.dxOffset);
    F.Alignment = R.wAlignment >= PFA_LEFT && R.wAlignment <= PFA_JUSTIFY ? R.wAlignment : PFA_LEFT;
    F.TabCount = std::clamp<Integer>(R.cTabCount, 0, MAX_TAB_STOPS);
    std::copy(R.rgxTabs, R.rgxTabs + MAX_TAB_STOPS, F.Tabs.begin());
    F.SpaceBefore = ClampTwips(R.dySpaceBefore);
    F.SpaceAfter = ClampTwips(R.dySpaceAfter);
    F.LineSpacing = ClampTwips(R.dyLineSpacing);
    F.LineSpacingRule = R.bLineSpacingRule <= 5 ? R.bLineSpacingRule : 0;
    return F;
}

// Plain text as bytes of a stream: CR LF line ends, in UTF-16 or a code page.
RawBytes EncodePlainText(StringView Text, Word CodePage)
{
    // Each paragraph mark is kept and followed by an LF. The stream therefore ends each paragraph
    // with the mark and then LF, while the document holds only the mark.
    String WithBreaks;
    WithBreaks.reserve(Text.size());
    for (Char C : Text) {
        WithBreaks += C;
        if (C == ParagraphMark)
            WithBreaks += u'\n';
    }
    RawBytes Out;
    // UTF-16 is written by hand, two bytes per character: low byte first for CP_UTF16LE, high byte
    // first for CP_UTF16BE. For U+00E9 that gives E9 00 or 00 E9.
    if (CodePage == CP_UTF16LE || CodePage == CP_UTF16BE) {
        Out.reserve(WithBreaks.size() * 2);
        for (Char C : WithBreaks) {
            const char Lo = char(C & 0xFF), Hi = char(C >> 8);
            Out += CodePage == CP_UTF16LE ? Lo : Hi;
            Out += CodePage == CP_UTF16LE ? Hi : Lo;
        }
        return Out;
    }
    // Any code page other than UTF-8 (65001) or the two UTF-16 ones is written as 1252. This
    // includes a different page requested through SF_USECODEPAGE.
    const TCodePageString Bytes = ToCodePage(WithBreaks, CodePage == 65001 ? 65001 : 1252);
    return Bytes.Bytes;
}

// The code page plain text of a stream format is in.
Word StreamCodePage(WPARAM Format)
{
    // SF_UNICODE wins over SF_USECODEPAGE. With neither flag, text is in 1252. For example, (65001
    // << 16) | SF_USECODEPAGE | SF_TEXT gives 65001.
    if (Format & SF_UNICODE)
        return CP_UTF16LE;
    if (Format & SF_USECODEPAGE)
        return HIWORD(Format);
    return 1252;
}

}

// For a known name, registers that entry's class with RichEditWindowProc and double-click
// messages. A failed RegisterClass is ignored, so loading the same library twice still returns its
// entry. Unknown names, and any name while libraries are switched off, give null.
const TRichEditLibrary* LoadRichEditLibrary(StringView FileName)
{
    if (!LibrariesAvailable)
        return nullptr;
    for (const TRichEditLibrary& L : Libraries)
        if (SameName(L.FileName, FileName)) {
            WNDCLASS Class;
            Class.style = CS_DBLCLKS;
            Class.lpfnWndProc = &RichEditWindowProc;
            Class.lpszClassName = L.ClassName;
            RegisterClass(Class); // 0 when it was registered before
            return &L;
        }
    return nullptr;
}

std::span<const TRichEditLibrary> RichEditLibraries()
{
    return Libraries;
}

void SetRichEditLibrariesAvailable(bool Value)
{
    LibrariesAvailable = Value;
}

// Only looks the handle up and never creates an entry. Callers use it after notifications to check
// that this object still exists.
TRichEditWindow* RichEditWindowOf(HWND Wnd)
{
    auto It = Windows().find(Wnd);
    return It == Windows().end() ? nullptr : It->second.get();
}

LRESULT RichEditWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg == WM_NCDESTROY) {
        // Taken out of the map first: a handler running now finds no state.
        auto It = Windows().find(Wnd);
        if (It != Windows().end()) {
            // The pointer is held while the entry is erased. The object is therefore destroyed at
            // the end of this block, when the map no longer leads to it.
            std::unique_ptr<TRichEditWindow> Gone = std::move(It->second);
            Windows().erase(It);
        }
        return DefWindowProc(Wnd, Msg, WParam, LParam);
    }
    // A handle that no longer names a window gets 0, and no entry is made for it.
    if (!IsWindow(Wnd))
        return 0;
    // operator[] inserts an empty slot for a handle not seen before, and that slot is then filled.
    // Later messages for the same handle find the same object.
    auto& Slot = Windows()[Wnd];
    if (!Slot)
        Slot = std::make_unique<TRichEditWindow>(Wnd);
    return Slot->Message(Msg, WParam, LParam);
}

// Drawing entry for controls that own a canvas; a handle with no state draws nothing.
void PaintRichEdit(HWND Wnd, TCanvas* Canvas, const TRect& Client, bool Focused)
{
    if (TRichEditWindow* W = RichEditWindowOf(Wnd))
        W->Paint(Canvas, Client, Focused);
}

// Reads the window style once, at creation. ES_READONLY and ES_SELECTIONBAR become the matching
// ECO options, and the selection is hidden on losing focus unless ES_NOHIDESEL is set.
TRichEditWindow::TRichEditWindow(HWND Wnd)
    : FHandle(Wnd)
{
    // The editor asks this before changing protected text. The change is refused unless
    // ENM_PROTECTED is in the event mask and the parent answers EN_PROTECTED with 0. The message
    // that caused the edit comes from FPendingMsg, FPendingWParam and FPendingLParam, which
    // callers set just before they edit.
    FEditor.OnProtectChange = [this](Integer Start, Integer End, bool& Allow) {
        Allow = false;
        if (!(FEventMask & ENM_PROTECTED))
            return;
        ENPROTECTED N;
        N.msg = FPendingMsg;
        N.wParam = FPendingWParam;
        N.lParam = FPendingLParam;
        N.chrg = { LONG(Start), LONG(End) };
        Allow = Notify(N.nmhdr, EN_PROTECTED) == 0;
    };
    const LONG_PTR Style = GetWindowLongPtr(Wnd, GWL_STYLE);
    if (Style & ES_READONLY)
        FOptions |= ECO_READONLY;
    if (Style & ES_SELECTIONBAR)
        FOptions |= ECO_SELECTIONBAR;
    FHideSelection = !(Style & ES_NOHIDESEL);
}

// Fills in the sender's handle, its control id and the code. The header then goes to OnNotify when
// that is set, or to the parent as WM_NOTIFY; the answer is returned unchanged.
LRESULT TRichEditWindow::Notify(NMHDR& Header, UINT Code)
{
    Header.hwndFrom = FHandle;
    Header.idFrom = UINT_PTR(GetWindowLongPtr(FHandle, GWLP_ID));
    Header.code = Code;
    if (OnNotify)
        return OnNotify(Header);
    return SendMessage(GetParent(FHandle), WM_NOTIFY, Header.idFrom, LPARAM(&Header));
}

// Every notification may destroy the window, and this object with it:
// after one, nothing of it is touched unless the handle still leads here.
bool TRichEditWindow::TellDeletedObjects()
{
    // Saved before any handler runs, because FHandle disappears with this object if a handler
    // destroys the window.
    const HWND Wnd = FHandle;
    // Taken whole first: each one holds its object while it is told.
    for (const TRichObject& Object : FEditor.TakeDeletedObjects()) {
        // Checked before each handler. Once one handler has destroyed the window, the remaining
        // objects are not told, and the method returns false.
        if (RichEditWindowOf(Wnd) != this)
            return false;
        // A copy: the handler may destroy the window and this member with it.
        if (const auto Handler = OnDeleteObject)
            Handler(Object);
    }
    // True only when the window survived every handler; callers stop at false.
    return RichEditWindowOf(Wnd) == this;
}

// Marks the text as modified and repaints it. Then, in order, it tells about deleted objects,
// sends EN_CHANGE, sends EN_REQUESTRESIZE and reports the selection, each only when its bit is in
// the mask. After every step that can reach outside code, it returns if the window is gone.
void TRichEditWindow::Changed()
{
    const HWND Wnd = FHandle;
    FModified = true;
    InvalidateRect(Wnd, nullptr, false);
    if (!TellDeletedObjects())
        return;
    if (FEventMask & ENM_CHANGE) {
        // OnChange, when set, is called instead of WM_COMMAND. The command's WPARAM carries
        // EN_CHANGE in its high word and the low 16 bits of the control id in its low word.
        if (OnChange)
            OnChange();
        else
            SendMessage(GetParent(Wnd), WM_COMMAND,
                (WPARAM(EN_CHANGE) << 16) | (GetWindowLongPtr(Wnd, GWLP_ID) & 0xFFFF), LPARAM(Wnd));
        if (RichEditWindowOf(Wnd) != this)
            return;
    }
    // The requested height is the text's height in pixels plus the top inset plus the space below
    // the text area. Example: 200 pixels of text, Text.Top 2, and a client 100 tall with
    // Text.Bottom 98 gives 200 + 2 + 2 = 204. The width stays the client's.
    if (FEventMask & ENM_REQUESTRESIZE) {
        RECT Client;
        GetClientRect(Wnd, &Client);
        // As tall as the text and its inset at the width it has now.
        TRect Text;
        LaidOut(&Text);
        // Text.Width() is the width LaidOut settled on, after any room taken by the scroll bar.
        const TRichPage Page = LayOut(FEditor.Document(), Text.Width(), FShapes);
        REQRESIZE N;
        N.rc = { 0, 0, Client.right,
            LONG(TwipsToPixels(Page.Bottom, ScreenDpi(LOGPIXELSY)) + Text.Top + RectHeight(Client) - Text.Bottom) };
        Notify(N.nmhdr, EN_REQUESTRESIZE);
        if (RichEditWindowOf(Wnd) != this)
            return;
    }
    SelectionChanged();
}

// Sends only when the range differs from the last one reported (FToldSel), so repeated calls for
// the same selection notify once. The repaint happens even when EN_SELCHANGE is masked out. The
// selection kind comes from the EM_SELECTIONTYPE handler.
void TRichEditWindow::SelectionChanged()
{
    const CHARRANGE Now { LONG(FEditor.SelStart()), LONG(FEditor.SelStart() + FEditor.SelLength()) };
    if (Now.cpMin == FToldSel.cpMin && Now.cpMax == FToldSel.cpMax)
        return;
    FToldSel = Now;
    InvalidateRect(FHandle, nullptr, false);
    if (!(FEventMask & ENM_SELCHANGE))
        return;
    SELCHANGE N;
    N.chrg = Now;
    N.seltyp = Word(Message(EM_SELECTIONTYPE, 0, 0));
    Notify(N.nmhdr, EN_SELCHANGE);
}

// Whether N more characters fit once the selection is replaced: length minus selected plus N must
// stay within FLimit. Int64 keeps the sum from overflowing. With limit 10, length 10 and 2
// selected, Fits(1) checks 9 <= 10.
bool TRichEditWindow::Fits(Integer N) const
{
    return Int64(FEditor.Document().Length()) - FEditor.SelLength() + N <= FLimit;
}

// Pulls the caller's data through its callback in pieces of StreamPiece bytes until the callback
// reports 0 bytes or an error. Rich text is gathered whole and parsed once, while plain text is
// decoded piece by piece. With SFF_SELECTION the result replaces the selection; otherwise it
// replaces the whole document and takes over the current default format.
bool TRichEditWindow::StreamIn(WPARAM Format, EDITSTREAM& Stream)
{
    Stream.dwError = 0;
    if (!Stream.pfnCallback)
        return false;
    // The low two bits choose the kind: SF_RTF and SF_RTFNOOBJS are rich text, and anything else
    // (SF_TEXT or 0) is plain text.
    const bool Rich = (Format & 0x3) == SF_RTF || (Format & 0x3) == SF_RTFNOOBJS;
    RawBytes All;
    String Text;
    // Plain text only: opening its decoder costs more than a short text.
    std::optional<TPlainTextReader> Reader;
    if (!Rich)
        Reader.emplace(StreamCodePage(Format));
    for (;;) {
        char Buffer[StreamPiece];
        LONG Got = 0;
        const DWORD Error = Stream.pfnCallback(Stream.dwCookie, reinterpret_cast<Byte*>(Buffer), StreamPiece, &Got);
        // A non-zero answer from the callback stops reading and is handed back in dwError; nothing
        // read so far is applied to the document.
        if (Error) {
            Stream.dwError = Error;
            return false;
        }
        if (Got <= 0)
            break;
        // Got is capped at the buffer size, so a callback that claims more bytes than it was given
        // is cut to StreamPiece.
        const std::string_view Piece(Buffer, size_t(std::min(Got, StreamPiece)));
        if (Rich)
            All += Piece;
        else
            Reader->Feed(Piece, Text);
    }
    TRichDocument Doc;
    if (Rich) {
        TRtfReadOptions Options;
        Options.NoObjects = (Format & 0x3) == SF_RTFNOOBJS;
        if (ReadRtf(All, Doc, Options) == rrNotRtf) {
            Stream.dwError = DWORD(-16); // not rich text: the caller may read it as plain text
            return false;
        }
    } else {
        Reader->Finish(Text);
        Doc.Append(Text, FEditor.Document().DefaultFormat());
    }
    // The read document replaces only the selection and brings its own formats. A whole-document
    // replacement first takes the current default format.
    if (Format & SFF_SELECTION) {
        FEditor.ReplaceSelDocument(Doc);
    } else {
        Doc.SetDefaultFormat(FEditor.Document().DefaultFormat(), CFM_ALL2);
        FEditor.SetDocument(std::move(Doc));
    }
    return true;
}

// Writes either the whole document or only the selection, as rich text or plain text, in pieces of
// at most StreamPiece bytes. Part is built only when SFF_SELECTION asks for it, and Doc refers to
// whichever of the two is written.
bool TRichEditWindow::StreamOut(WPARAM Format, EDITSTREAM& Stream)
{
    Stream.dwError = 0;
    if (!Stream.pfnCallback)
        return false;
    const bool Rich = (Format & 0x3) == SF_RTF || (Format & 0x3) == SF_RTFNOOBJS;
    const TRichDocument& Whole = FEditor.Document();
    const TRichDocument Part = (Format & SFF_SELECTION)
        ? Whole.Slice(FEditor.SelStart(), FEditor.SelStart() + FEditor.SelLength())
        : TRichDocument();
    const TRichDocument& Doc = (Format & SFF_SELECTION) ? Part : Whole;
    RawBytes Bytes;
    if (Rich) {
        TRtfWriteOptions Options;
        Options.NoObjects = (Format & 0x3) == SF_RTFNOOBJS;
        Bytes = WriteRtf(Doc, Options);
    } else {
        Bytes = EncodePlainText(Doc.Text(), StreamCodePage(Format));
    }
    for (size_t At = 0; At < Bytes.size();) {
        const LONG N = LONG(std::min<size_t>(Bytes.size() - At, StreamPiece));
        LONG Done = 0;
        const DWORD Error = Stream.pfnCallback(Stream.dwCookie, reinterpret_cast<Byte*>(Bytes.data() + At), N, &Done);
        // A callback that takes fewer bytes than offered counts as a failure: dwError becomes -1
        // when it gave no code of its own, and the rest is not sent. For example, 10000 bytes go
        // out as 4096, 4096 and 1808.
        if (Error || Done != N) {
            Stream.dwError = Error ? Error : DWORD(-1);
            return false;
        }
        At += size_t(N);
    }
    return true;
}

// Measures (Render false) or draws (Render true) one page starting at chrg.cpMin. It writes the
// height used to rc.bottom and returns the first character of the next page. A null Range drops
// any measurement that was kept.
LRESULT TRichEditWindow::FormatRange(bool Render, FORMATRANGE* Range)
{
    if (!Range) {
        FMeasured.reset();
        return 0;
    }
    const TRichDocument& Doc = FEditor.Document();
    const Integer Start = std::clamp<Integer>(Range->chrg.cpMin, 0, Doc.Length());
    const TRect Area = Rect(Range->rc.left, Range->rc.top, Range->rc.right, Range->rc.bottom);
    // A page measured first (to size what it is drawn on) is drawn as it
    // was laid out, not laid out again; printing moves on: a line taller
    // than the page is taken cut.
    std::unique_ptr<TMeasured> Measured = std::move(FMeasured);
    // Each measuring call replaces the previous kept measurement, which was already moved out into
    // Measured above.
    if (!Render) {
        // Kept whole for the drawing: nothing of it is copied.
        FMeasured.reset(new TMeasured { Doc, Start, Area, ::FormatRange(Doc, Start, Area, true, &FShapes) });
        Range->rc.bottom = FMeasured->Page.Bottom;
        return FMeasured->Page.Next;
    }
    // The kept page is reused only when start, area and document all equal the measured ones;
    // otherwise the page is laid out again. Either way FMeasured is empty after a render, because
    // it was moved out above.
    const TRichPage Page = Measured && Measured->Start == Start && Measured->Area == Area && Measured->Doc == Doc
        ? std::move(Measured->Page)
        : ::FormatRange(Doc, Start, Area, true, &FShapes);
    Range->rc.bottom = Page.Bottom;
    // A null hdc draws nothing but still returns the next page's start, so callers can walk
    // through the pages without drawing.
    if (Range->hdc) {
        const Integer DpiX = Range->DpiX > 0 ? Range->DpiX : ScreenDpi(LOGPIXELSX);
        const Integer DpiY = Range->DpiY > 0 ? Range->DpiY : ScreenDpi(LOGPIXELSY);
        // The area in twips becomes a pixel clip at the record's resolution; for example, 1440
        // twips at 300 DPI is 300 pixels.
        const TRect Clip = Rect(TwipsToPixels(Area.Left, DpiX), TwipsToPixels(Area.Top, DpiY),
            TwipsToPixels(Area.Right, DpiX), TwipsToPixels(Area.Bottom, DpiY));
        DrawRange(Range->hdc, Doc, Page, DpiX, DpiY, Clip);
    }
    return Page.Next;
}

TRect TRichEditWindow::TextRect()
{
    TRect Text;
    LaidOut(&Text);
    return Text;
}

// Lays the document out for the window and finds the text area inside the client area, reusing
// FLayout when both the key and the document match. Insets are scaled from 96 DPI.
TRichPage TRichEditWindow::LaidOut(TRect* Text)
{
    RECT Client;
    GetClientRect(FHandle, &Client);
    const Integer DpiX = ScreenDpi(LOGPIXELSX), DpiY = ScreenDpi(LOGPIXELSY);
    // The pointer asks on every move (WM_SETCURSOR): what was laid out for
    // the same text, window and screen serves again.
    TLayoutKey Key { RectWidth(Client), RectHeight(Client), GetWindowLongPtr(FHandle, GWL_STYLE),
        GetWindowLongPtr(FHandle, GWL_EXSTYLE), DpiX, DpiY, GetSystemMetrics(SM_CXVSCROLL), TextInset };
    if (FLayout && FLayout->Key == Key && FLayout->Doc == FEditor.Document()) {
        if (Text)
            *Text = FLayout->Text;
        return FLayout->Page;
    }
    const Integer ClientWidth = RectWidth(Client), ClientHeight = RectHeight(Client);
    // Example: TextInset.X of 4 at 144 DPI gives 6 pixels, but never more than half the client
    // width less one, so a window 9 pixels wide gets at most 4.
    const Integer InsetX = std::clamp(MulDiv(TextInset.X, DpiX, 96), 0, std::max((ClientWidth - 1) / 2, 0));
    Integer W = std::max(ClientWidth - 2 * InsetX, 1);
    TRichPage Page = LayOut(FEditor.Document(), W, FShapes);
    // A field just tall enough for its first line shows that line whole.
    const Integer FirstLine = Page.Lines.empty() ? 0 : TwipsToPixels(Page.Lines.front().Height, DpiY);
    // With a client 30 pixels tall and a first line of 20 pixels, the vertical inset is at most 5,
    // which keeps that line whole.
    const Integer InsetY = std::clamp(MulDiv(TextInset.Y, DpiY, 96), 0, std::max((ClientHeight - FirstLine) / 2, 0));
    const LONG_PTR Style = GetWindowLongPtr(FHandle, GWL_STYLE);
    // The vertical scroll bar takes room only if the window has WS_VSCROLL and either always shows
    // the bar (ES_DISABLENOSCROLL) or the text is taller than the room. In that case the text is
    // laid out again in the narrower width.
    const bool Bar = (Style & WS_VSCROLL) &&
        ((Style & ES_DISABLENOSCROLL) || TwipsToPixels(Page.Bottom, DpiY) > ClientHeight - 2 * InsetY);
    if (Bar) {
        W = std::max<Integer>(W - GetSystemMetrics(SM_CXVSCROLL), 1);
        Page = LayOut(FEditor.Document(), W, FShapes);
    }
    // The max with InsetY keeps the area's height from going negative in a very short client.
    const TRect Area = Rect(InsetX, InsetY, InsetX + W, std::max(ClientHeight - InsetY, InsetY));
    if (Text)
        *Text = Area;
    FLayout = std::make_unique<TLayout>(TLayout { Key, FEditor.Document(), Area, Bar, Page });
    // The copy only compares: it holds no container's records alive.
    for (const TRichObject& Object : FLayout->Doc.Objects())
        Object.Live = nullptr;
    return Page;
}

// Total is the text's height in pixels and Page is the text area's height. The position is clamped
// into 0..Total-Page here, so a document that shrank pulls FScrollY back. Bar is read from
// FLayout, which the LaidOut call has just filled.
TRichEditWindow::TScrollState TRichEditWindow::VertScroll()
{
    TRect Text;
    const TRichPage Page = LaidOut(&Text);
    TScrollState S;
    S.Total = TwipsToPixels(Page.Bottom, ScreenDpi(LOGPIXELSY));
    S.Page = Text.Height();
    S.Bar = FLayout->Bar;
    FScrollY = std::clamp(FScrollY, 0, std::max(S.Total - S.Page, 0));
    S.Position = FScrollY;
    return S;
}

// Returns false and repaints nothing when the clamped position equals the current one. For
// example, with Total 500 and Page 200, a request for 450 is clamped to 300.
bool TRichEditWindow::ScrollTo(Integer Position)
{
    const TScrollState S = VertScroll();
    const Integer To = std::clamp(Position, 0, std::max(S.Total - S.Page, 0));
    if (To == FScrollY)
        return false;
    FScrollY = To;
    InvalidateRect(FHandle, nullptr, false);
    return true;
}

// Finds the caret's line, or the last line when the caret lies past all of them, and scrolls the
// least amount that shows that line whole. If the line is above the view, its top goes to the top;
// if it is below, its bottom meets the bottom of the text area.
void TRichEditWindow::ScrollCaret()
{
    TRect Text;
    const TRichPage Page = LaidOut(&Text);
    const Integer Caret = FEditor.Caret(), DpiY = ScreenDpi(LOGPIXELSY);
    for (const TRichLine& Line : Page.Lines)
        if ((Caret >= Line.Start && Caret < Line.End) || &Line == &Page.Lines.back()) {
            const Integer Top = TwipsToPixels(Line.Top, DpiY), Bottom = TwipsToPixels(Line.Top + Line.Height, DpiY);
            if (Top < FScrollY)
                ScrollTo(Top);
            else if (Bottom > FScrollY + Text.Height())
                ScrollTo(Bottom - Text.Height());
            return;
        }
}

// Moves the caret up or down by lines while keeping its horizontal position. The caret's X on its
// current line is hit-tested on the target line through CharFromPos.
void TRichEditWindow::LineKey(Word Key, bool Shift)
{
    TRect Text;
    const TRichPage Page = LaidOut(&Text);
    const Integer Caret = FEditor.Caret(), DpiX = ScreenDpi(LOGPIXELSX), DpiY = ScreenDpi(LOGPIXELSY);
    for (size_t I = 0; I < Page.Lines.size(); ++I) {
        const TRichLine& Line = Page.Lines[I];
        if (!((Caret >= Line.Start && Caret < Line.End) || I + 1 == Page.Lines.size()))
            continue;
        // Page keys move by as many rows of the current line's height as fit in the text area, at
        // least 1. For example, 300 pixels at 96 DPI is 4500 twips, which over 300-twip lines
        // gives 15 rows.
        const Integer Rows = (Key == VK_PRIOR || Key == VK_NEXT)
            ? std::max(Text.Height() * 1440 / DpiY / std::max(Line.Height, 1), 1)
            : 1;
        const bool Up = Key == VK_UP || Key == VK_PRIOR;
        const size_t To =
            Up ? I - std::min<size_t>(I, size_t(Rows)) : std::min(I + size_t(Rows), Page.Lines.size() - 1);
        const TRichLine& Target = Page.Lines[To];
        const Integer Y = Text.Top + TwipsToPixels(Target.Top, DpiY) - FScrollY;
        const Integer Pos = CharFromPos(Point(Text.Left + TwipsToPixels(XOfChar(Line, Caret), DpiX), Y));
        // With Shift, the end of the selection away from the caret stays as the anchor, so the
        // selection grows or shrinks to Pos. Without Shift, the caret moves alone.
        FEditor.SetSel(Shift
                ? (FEditor.SelStart() == Caret ? FEditor.SelStart() + FEditor.SelLength() : FEditor.SelStart())
                : Pos,
            Pos);
        return;
    }
}

// Maps a client point to a caret position. Lines above the point are skipped, and a point below
// all lines uses the last line. Inside a line, a piece's characters count as equally wide, and a
// point left of a piece gives that piece's start.
Integer TRichEditWindow::CharFromPos(TPoint Pos)
{
    TRect Text;
    const TRichPage Page = LaidOut(&Text);
    const Integer X = PixelsToTwips(Pos.X - Text.Left, ScreenDpi(LOGPIXELSX));
    const Integer Y = PixelsToTwips(Pos.Y - Text.Top + FScrollY, ScreenDpi(LOGPIXELSY));
    for (const TRichLine& Line : Page.Lines) {
        if (Y >= Line.Top + Line.Height && &Line != &Page.Lines.back())
            continue;
        for (const TRichLine::TPiece& P : Line.Pieces)
            if (X < P.X + P.Width) {
                if (X < P.X)
                    return P.Start;
                const Integer N = std::max(P.End - P.Start, 1);
                // Example: a 4-character piece 400 twips wide at X 100, hit at X 350, gives
                // 250*4/400 = 2, so Start + 2. The min with N-1 keeps a point at the right edge on
                // the piece's last character.
                return P.Start + std::min(N - 1, Integer(Int64(X - P.X) * N / std::max(P.Width, 1)));
            }
        // Past the line's end: before its paragraph mark.
        Integer End = Line.End;
        // Only done when the line is not empty and End lies within the text, so the index End - 1
        // is valid.
        if (End > Line.Start && End <= FEditor.Document().Length() &&
            FEditor.Document().Text()[size_t(End - 1)] == ParagraphMark)
            --End;
        return End;
    }
    // With no lines at all, the answer is the end of the document.
    return FEditor.Document().Length();
}

// Unlike CharFromPos, answers only for a point over a piece. A point above, below or between
// lines, or beside a line's pieces, gives -1. The pointer shape is chosen from this.
Integer TRichEditWindow::CharUnder(TPoint Pos)
{
    TRect Text;
    const TRichPage Page = LaidOut(&Text);
    const Integer X = PixelsToTwips(Pos.X - Text.Left, ScreenDpi(LOGPIXELSX));
    const Integer Y = PixelsToTwips(Pos.Y - Text.Top + FScrollY, ScreenDpi(LOGPIXELSY));
    for (const TRichLine& Line : Page.Lines) {
        if (Y < Line.Top || Y >= Line.Top + Line.Height)
            continue;
        for (const TRichLine::TPiece& P : Line.Pieces)
            if (X >= P.X && X < P.X + P.Width) {
                const Integer N = std::max(P.End - P.Start, 1);
                return P.Start + std::min(N - 1, Integer(Int64(X - P.X) * N / std::max(P.Width, 1)));
            }
        return -1;
    }
    return -1;
}

Integer TRichEditWindow::CursorShapeAt(TPoint Pos)
{
    RECT Client;
    GetClientRect(FHandle, &Client);
    // The strip is tested first. VertScroll lays the text out and clamps FScrollY along the way.
    if (VertScroll().Bar && Pos.X >= RectWidth(Client) - GetSystemMetrics(SM_CXVSCROLL))
        return XC_left_ptr; // the scroll bar's strip
    // The tests run in order: empty space gives the text cursor, an object or the selection gives
    // the arrow, a link gives the hand, and plain text comes last.
    const Integer At = CharUnder(Pos);
    if (At < 0)
        return XC_xterm;
    const TRichDocument& Doc = FEditor.Document();
    if (Doc.Text()[size_t(At)] == ObjectMark)
        return XC_left_ptr;
    if (At >= FEditor.SelStart() && At < FEditor.SelStart() + FEditor.SelLength())
        return XC_left_ptr;
    if (Doc.CharFormatAt(At).Effects & CFE_LINK)
        return XC_hand2;
    return XC_xterm;
}

// Fills the client with the background, then handles only the lines that overlap the visible band.
// The selection highlight is drawn first, the text over it, and last the caret, when the window
// has focus and no selection is shown.
void TRichEditWindow::Paint(TCanvas* Canvas, const TRect& Client, bool Focused)
{
    Canvas->Brush()->SetColor(FBackColor);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->FillRect(Client);
    const TRichDocument& Doc = FEditor.Document();
    TRect Text;
    const TRichPage Whole = LaidOut(&Text);
    // LaidOut's area is relative to the client's origin; here it is shifted by Client's top-left
    // corner for drawing on the canvas.
    Text = Rect(Client.Left + Text.Left, Client.Top + Text.Top, Client.Left + Text.Right, Client.Top + Text.Bottom);
    const Integer DpiX = ScreenDpi(LOGPIXELSX), DpiY = ScreenDpi(LOGPIXELSY);
    // Clamped again so that a document which shrank since the last scroll does not leave empty
    // space at the top.
    FScrollY = std::clamp(FScrollY, 0, std::max(TwipsToPixels(Whole.Bottom, DpiY) - Text.Height(), 0));
    // The lines in view, moved up by the scroll; Shown moved onto the text's
    // place for drawing.
    const Integer Offset = PixelsToTwips(FScrollY, DpiY), Room = PixelsToTwips(Text.Height(), DpiY);
    TRichPage Page, Shown;
    for (const TRichLine& L : Whole.Lines)
        if (L.Top + L.Height > Offset && L.Top < Offset + Room) {
            Page.Lines.push_back(L);
            Page.Lines.back().Top -= Offset;
            // Page keeps lines relative to the text area for the selection and caret arithmetic.
            // Shown has the same lines moved into canvas twips for DrawRange.
            Shown.Lines.push_back(
                Moved(Page.Lines.back(), PixelsToTwips(Text.Left, DpiX), PixelsToTwips(Text.Top, DpiY)));
        }
    const Integer SelStart = FEditor.SelStart(), SelEnd = SelStart + FEditor.SelLength();
    // The highlight needs a non-empty selection, and the window must either have focus or have
    // hiding turned off (by EM_HIDESELECTION or ES_NOHIDESEL).
    const bool ShowSel = SelEnd > SelStart && (Focused || !FHideSelection);
    if (ShowSel) {
        Canvas->Brush()->SetColor(0xF0D8B0); // a light blue under the text keeps its colours readable
        for (const TRichLine& Line : Page.Lines) {
            // Each visible line is filled from the later of the two starts to the earlier of the
            // two ends. Lines outside the selection give A >= B and are skipped.
            const Integer A = std::max(Line.Start, SelStart), B = std::min(Line.End, SelEnd);
            if (A >= B)
                continue;
            Canvas->FillRect(Rect(Text.Left + TwipsToPixels(XOfChar(Line, A), DpiX),
                Text.Top + TwipsToPixels(Line.Top, DpiY), Text.Left + TwipsToPixels(XOfChar(Line, B), DpiX),
                Text.Top + TwipsToPixels(Line.Top + Line.Height, DpiY)));
        }
    }
    DrawRange(Canvas, Doc, Shown, DpiX, DpiY, Text);
    if (Focused && !ShowSel) {
        const Integer Caret = FEditor.Caret();
        // The caret goes on the line that holds it. A caret at the very end of the document goes
        // on the last visible line only if that line reaches the end.
        for (const TRichLine& Line : Page.Lines)
            if ((Caret >= Line.Start && Caret < Line.End) ||
                (&Line == &Page.Lines.back() && Line.End >= Doc.Length() && Caret >= Line.End)) {
                const Integer X = Text.Left + TwipsToPixels(XOfChar(Line, Caret), DpiX);
                Canvas->Pen()->SetColor(clBlack);
                Canvas->MoveTo(X, Text.Top + TwipsToPixels(Line.Top, DpiY));
                Canvas->LineTo(X, Text.Top + TwipsToPixels(Line.Top + Line.Height, DpiY));
                break;
            }
    }
}

void TRichEditWindow::KeyDown(Word Key)
{
    const bool Ctrl = GetKeyState(VK_CONTROL) < 0, Shift = GetKeyState(VK_SHIFT) < 0;
    const HWND Wnd = FHandle;
    // The clipboard keys go the way of their messages.
    UINT Clip = 0;
    // Ctrl+C and Ctrl+Insert copy; Ctrl+X and Shift+Delete cut; Ctrl+V and Shift+Insert paste.
    // Each becomes a message, so the read-only checks of those messages apply.
    if (Ctrl)
        Clip = Key == 'C' || Key == VK_INSERT ? WM_COPY : Key == 'X' ? WM_CUT : Key == 'V' ? WM_PASTE : 0;
    else if (Shift)
        Clip = Key == VK_DELETE ? WM_CUT : Key == VK_INSERT ? WM_PASTE : 0;
    if (Clip) {
        Message(Clip, 0, 0);
        return;
    }
    if (Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT) {
        LineKey(Key, Shift);
        SelectionChanged();
        if (RichEditWindowOf(Wnd) == this)
            ScrollCaret();
        return;
    }
    const bool Moves = Key == VK_LEFT || Key == VK_RIGHT || Key == VK_HOME || Key == VK_END;
    // Horizontal movement and Ctrl+A only select, so they still work in a read-only window; every
    // other key counts as an edit.
    const bool Edits = !Moves && !(Ctrl && Key == 'A');
    if (Edits && ReadOnly())
        return;
    // Return adds a paragraph mark, so it needs room for one more character under the limit.
    if (Key == VK_RETURN && !Fits(1))
        return;
    // The text, the run count and the undo state are taken before the key, so a real change can be
    // detected afterwards.
    const String Before = FEditor.Document().Text();
    const size_t Runs = FEditor.Document().Runs().size();
    const bool Undoable = FEditor.CanUndo();
    FPendingMsg = WM_KEYDOWN;
    FPendingWParam = Key;
    if (!FEditor.KeyDown(Key, Shift, Ctrl))
        return;
    // Changed runs when the text, the number of runs or the undo availability differ, or for any
    // Ctrl key other than A, even if nothing visible changed. Otherwise only the selection is
    // reported.
    if (Edits &&
        (FEditor.Document().Text() != Before || FEditor.Document().Runs().size() != Runs ||
            FEditor.CanUndo() != Undoable || (Ctrl && Key != 'A')))
        Changed();
    else
        SelectionChanged();
    // The notifications above may have destroyed the window, so the caret is scrolled into view
    // only if the window still exists.
    if (RichEditWindowOf(Wnd) == this)
        ScrollCaret();
}

// A click on link text first sends EN_LINK when ENM_LINK is set, and a non-zero answer consumes
// the click. Only WM_LBUTTONDOWN moves the caret; with Shift, SelStart stays as the anchor.
void TRichEditWindow::Click(UINT Msg, LPARAM LParam)
{
    const HWND Wnd = FHandle;
    // LPARAM holds signed 16-bit client coordinates, and the int16_t casts keep points left of or
    // above the window negative.
    const Integer Pos =
        CharFromPos(Point(std::int16_t(LOWORD(UINT_PTR(LParam))), std::int16_t(HIWORD(UINT_PTR(LParam)))));
    if (const auto Link = FEditor.LinkAt(Pos); Link && (FEventMask & ENM_LINK)) {
        ENLINK N;
        N.msg = Msg;
        N.lParam = LParam;
        N.chrg = { LONG(Link->first), LONG(Link->second) };
        if (Notify(N.nmhdr, EN_LINK) || RichEditWindowOf(Wnd) != this)
            return;
    }
    if (Msg == WM_LBUTTONDOWN) {
        const bool Shift = GetKeyState(VK_SHIFT) < 0;
        FEditor.SetSel(Shift ? FEditor.SelStart() : Pos, Pos);
        SelectionChanged();
    }
}

LRESULT TRichEditWindow::Message(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    TRichDocument const& Doc = FEditor.Document();
    switch (Msg) {
    case WM_CREATE: return 0;
    // The text is first tried as rich text from its ANSI conversion. In plain-text mode, or when
    // it is not rich text, it is read again as UTF-16 plain text. Empty text leaves New empty.
    // Either way the new document keeps the old default format.
    case WM_SETTEXT: {
        const Char* Text = reinterpret_cast<const Char*>(LParam);
        const String S = Text ? String(Text) : String();
        TRichDocument New;
        const AnsiString Bytes = StringToAnsi(S);
        // Clearing (no text) opens no decoder.
        if (!S.empty() && (PlainText() || ReadRtf(Bytes.Bytes, New) == rrNotRtf)) {
            New.Clear();
            TPlainTextReader Reader(CP_UTF16LE);
            String Norm;
            Reader.Feed(std::string_view(reinterpret_cast<const char*>(S.data()), S.size() * 2), Norm);
            Reader.Finish(Norm);
            New.Append(Norm, Doc.DefaultFormat());
        }
        New.SetDefaultFormat(Doc.DefaultFormat(), CFM_ALL2);
        FEditor.SetDocument(std::move(New));
        FModified = false;
        Changed();
        return 1;
    }
    case WM_GETTEXTLENGTH: return LRESULT(Doc.Length());
    // WParam is the buffer's size in characters, counting the terminator. For example, 5 copies 4
    // characters and a zero and returns 4.
    case WM_GETTEXT: {
        Char* Buffer = reinterpret_cast<Char*>(LParam);
        if (!Buffer || WParam == 0)
            return 0;
        const size_t N = std::min(Doc.Text().size(), size_t(WParam) - 1);
        std::copy_n(Doc.Text().begin(), N, Buffer);
        Buffer[N] = 0;
        return LRESULT(N);
    }
    // Optional pointers receive the full positions. The return value packs both into 16-bit
    // halves, each capped at 0xFFFF, so positions past 65535 are seen only through the pointers.
    case EM_GETSEL: {
        const DWORD A = DWORD(FEditor.SelStart()), B = DWORD(FEditor.SelStart() + FEditor.SelLength());
        if (WParam)
            *reinterpret_cast<DWORD*>(WParam) = A;
        if (LParam)
            *reinterpret_cast<DWORD*>(LParam) = B;
        return LRESULT((std::min<DWORD>(B, 0xFFFF) << 16) | std::min<DWORD>(A, 0xFFFF));
    }
    case EM_SETSEL:
    case EM_EXSETSEL: {
        LONG A = LONG(WParam), B = LONG(LParam);
        if (Msg == EM_EXSETSEL) {
            const CHARRANGE* R = reinterpret_cast<const CHARRANGE*>(LParam);
            if (!R)
                return 0;
            A = R->cpMin;
            B = R->cpMax;
        }
        // A negative start drops the selection. A negative end with a non-negative start selects
        // to the end of the text, so (0, -1) selects everything.
        if (A < 0)
            FEditor.SetSel(FEditor.Caret(), FEditor.Caret()); // -1: no selection, the caret stays
        else if (B < 0)
            FEditor.SetSel(A, Doc.Length());
        else
            FEditor.SetSel(A, B);
        SelectionChanged();
        return LRESULT(FEditor.SelStart() + FEditor.SelLength());
    }
    case EM_EXGETSEL:
        if (auto* R = reinterpret_cast<CHARRANGE*>(LParam))
            *R = { LONG(FEditor.SelStart()), LONG(FEditor.SelStart() + FEditor.SelLength()) };
        return 0;
    case EM_REPLACESEL: {
        const Char* Text = reinterpret_cast<const Char*>(LParam);
        StringView S = Text ? StringView(Text) : StringView();
        // The inserted text is cut to the room left under the limit once the selection is gone.
        // With limit 100, length 98 and 3 selected, at most 5 characters go in.
        const Integer Room = std::max<Integer>(0, FLimit - (Doc.Length() - FEditor.SelLength()));
        S = S.substr(0, size_t(std::min<Int64>(Room, Int64(S.size()))));
        // CR LF and LF are one paragraph mark, as in every other way text comes in.
        String Norm;
        TPlainTextReader Reader(CP_UTF16LE);
        Reader.Feed(std::string_view(reinterpret_cast<const char*>(S.data()), S.size() * 2), Norm);
        Reader.Finish(Norm);
        // WParam 0 asks for a replacement that cannot be undone: the undo limit is set to 0 around
        // the call and restored afterwards.
        const Integer Keep = FEditor.UndoLimit();
        if (!WParam)
            FEditor.SetUndoLimit(0);
        FPendingMsg = EM_REPLACESEL;
        const bool Done = FEditor.ReplaceSel(Norm);
        if (!WParam)
            FEditor.SetUndoLimit(Keep);
        if (Done)
            Changed();
        return 0;
    }
    case EM_GETMODIFY: return FModified ? 1 : 0;
    case EM_SETMODIFY: FModified = WParam != 0; return 0;
    // Lines here are paragraphs, not wrapped display lines; the same holds for the line messages
    // below.
    case EM_GETLINECOUNT: return LRESULT(Doc.Paras().size());
    case EM_LINEINDEX: {
        // A negative index means the caret's paragraph, and an index past the last paragraph gives
        // -1.
        const Int64 Line = Int64(std::intptr_t(WParam)) < 0 ? Int64(Doc.ParaIndexAt(FEditor.Caret())) : Int64(WParam);
        return Line < Int64(Doc.Paras().size()) ? LRESULT(Doc.Paras()[size_t(Line)].Start) : -1;
    }
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
        const LONG Pos = LONG(Msg == EM_LINEFROMCHAR ? std::intptr_t(WParam) : LParam);
        // A position past the end is clamped to the end, and a negative one means the caret.
        return LRESULT(Doc.ParaIndexAt(Pos < 0 ? FEditor.Caret() : std::min<Integer>(Pos, Doc.Length())));
    }
    case EM_LINELENGTH: {
        const LONG Pos = LONG(std::intptr_t(WParam));
        const size_t Para = Doc.ParaIndexAt(Pos < 0 ? FEditor.Caret() : std::min<Integer>(Pos, Doc.Length()));
        // The paragraph's length without its paragraph mark.
        Integer End = Doc.ParaEnd(Para);
        if (End > Doc.Paras()[Para].Start && Doc.Text()[size_t(End - 1)] == ParagraphMark)
            --End;
        return LRESULT(End - Doc.Paras()[Para].Start);
    }
    case EM_GETLINE: {
        // The buffer's first character holds its size in characters.
        Char* Buffer = reinterpret_cast<Char*>(LParam);
        // WParam is a paragraph index; an unknown index or a null buffer copies nothing. The copy
        // has no terminator and is limited to the size read from the buffer's first character.
        if (!Buffer || WParam >= Doc.Paras().size())
            return 0;
        const size_t Size = size_t(Buffer[0]);
        const Integer Start = Doc.Paras()[WParam].Start;
        Integer End = Doc.ParaEnd(WParam);
        if (End > Start && Doc.Text()[size_t(End - 1)] == ParagraphMark)
            --End;
        const size_t N = std::min(size_t(End - Start), Size);
        std::copy_n(Doc.Text().begin() + Start, N, Buffer);
        return LRESULT(N);
    }
    case EM_CANUNDO: return FEditor.CanUndo() ? 1 : 0;
    case EM_UNDO:
    case WM_UNDO:
        if (!FEditor.Undo())
            return 0;
        Changed();
        return 1;
    // Only the ECO_READONLY bit changes; the window style is not touched.
    case EM_SETREADONLY: FOptions = WParam ? (FOptions | ECO_READONLY) : (FOptions & ~ECO_READONLY); return 1;
    case EM_GETLIMITTEXT: return FLimit;
    // A positive value is capped at MaxRichTextLimit, and zero or a negative value sets 65536.
    // Text already longer than the new limit is kept.
    case EM_EXLIMITTEXT: FLimit = LParam > 0 ? Integer(std::min<LPARAM>(LParam, MaxRichTextLimit)) : 65536; return 0;
    case EM_CANPASTE: return CanPaste(UINT(WParam)) ? 1 : 0;
    case WM_COPY: Copy(false); return 0;
    // Cut and paste are refused in a read-only window, but copy is not.
    case WM_CUT:
        if (!ReadOnly())
            Copy(true);
        return 0;
    case WM_PASTE:
    // WM_PASTE takes the first available format in the default order, while EM_PASTESPECIAL moves
    // WParam's format to the front.
    case EM_PASTESPECIAL:
        if (!ReadOnly())
            Paste(Msg == WM_PASTE ? 0 : UINT(WParam));
        return 0;
    case WM_CLEAR:
        // Only a non-empty selection in a writable window is deleted. FPendingMsg lets an
        // EN_PROTECTED handler see that the request was WM_CLEAR.
        if (!ReadOnly() && FEditor.SelLength()) {
            FPendingMsg = WM_CLEAR;
            if (FEditor.ReplaceSel(StringView()))
                Changed();
        }
        return 0;
    // While the window still exists, a copy it owns on the clipboard is offered to its parent
    // through EN_SAVECLIPBOARD.
    case WM_DESTROY: OfferClipboard(); return 0;
    case EM_GETCHARFORMAT: {
        auto* R = reinterpret_cast<CHARFORMAT2W*>(LParam);
        // cbSize must equal this record's size exactly; any other size is answered with 0.
        if (!R || R->cbSize != sizeof(CHARFORMAT2W))
            return 0;
        TRichCharFormat F = Doc.DefaultFormat();
        Cardinal Mask = CFM_ALL2;
        // For a non-empty selection, the mask is the one CharFormatOf returns for that range. An
        // empty selection reports the insertion format with every field valid. Without
        // SCF_SELECTION, the default format is reported.
        if (WParam & SCF_SELECTION)
            Mask = FEditor.SelLength()
                ? Doc.CharFormatOf(FEditor.SelStart(), FEditor.SelStart() + FEditor.SelLength(), F)
                : (F = FEditor.InsertionFormat(), CFM_ALL2);
        *R = ToRecord(F, Mask);
        return LRESULT(Mask);
    }
    case EM_SETCHARFORMAT: {
        const auto* R = reinterpret_cast<const CHARFORMAT2W*>(LParam);
        if (!R || R->cbSize != sizeof(CHARFORMAT2W))
            return 0;
        const TRichCharFormat F = FromRecord(*R);
        // Formats the whole text by selecting all of it, setting the format and restoring the old
        // selection.
        if (WParam & SCF_ALL) {
            const Integer A = FEditor.SelStart(), B = A + FEditor.SelLength();
            FEditor.SetSel(0, Doc.Length());
            FEditor.SetSelFormat(F, R->dwMask);
            FEditor.SetSel(A, B);
        } else if (WParam & SCF_SELECTION) {
            // SCF_WORD with an empty selection formats the word around the caret. The word
            // stretches both ways over characters that are not space, tab, CR or U+FFFC.
            if ((WParam & SCF_WORD) && !FEditor.SelLength()) {
                const Integer A = FEditor.Caret();
                Integer S = A, E = A;
                auto InWord = [&](Integer I) {
                    return I >= 0 && I < Doc.Length() &&
                        StringView(u" \t\r\uFFFC").find(Doc.Text()[size_t(I)]) == StringView::npos;
                };
                while (InWord(S - 1))
                    --S;
                while (InWord(E))
                    ++E;
                FEditor.SetSel(S, E);
                FEditor.SetSelFormat(F, R->dwMask);
                FEditor.SetSel(A, A);
            } else {
                FEditor.SetSelFormat(F, R->dwMask);
            }
        } else {
            // With neither flag set, only the default format changes, and no EN_CHANGE is sent.
            FEditor.SetDefaultFormat(F, R->dwMask);
            return 1;
        }
        // A change of format is a change of the text's content: its owner
        // stores it as it stores typing.
        Changed();
        return 1;
    }
    case EM_GETPARAFORMAT: {
        auto* R = reinterpret_cast<PARAFORMAT2*>(LParam);
        if (!R || R->cbSize != sizeof(PARAFORMAT2))
            return 0;
        TRichParaFormat F;
        // The format of the paragraphs the selection touches, with the mask that ParaFormatOf
        // returns.
        const Cardinal Mask = Doc.ParaFormatOf(FEditor.SelStart(), FEditor.SelStart() + FEditor.SelLength(), F);
        *R = ToRecord(F, Mask);
        return LRESULT(Mask);
    }
    case EM_SETPARAFORMAT: {
        const auto* R = reinterpret_cast<const PARAFORMAT2*>(LParam);
        if (!R || R->cbSize != sizeof(PARAFORMAT2))
            return 0;
        FEditor.SetParaFormat(FromRecord(*R), R->dwMask);
        Changed();
        return 1;
    }
    case EM_STREAMIN: {
        auto* S = reinterpret_cast<EDITSTREAM*>(LParam);
        // On success, returns the whole document's length after reading, even when only the
        // selection was replaced; on failure, returns 0.
        if (!S || !StreamIn(WParam, *S))
            return 0;
        const LRESULT Length = LRESULT(FEditor.Document().Length());
        if (!(WParam & SFF_SELECTION))
            FModified = false;
        Changed();
        return Length;
    }
    case EM_STREAMOUT: {
        auto* S = reinterpret_cast<EDITSTREAM*>(LParam);
        return S && StreamOut(WParam, *S) ? 1 : 0;
    }
    // A non-zero WParam draws and zero only measures; an LParam of 0 drops the kept measurement.
    case EM_FORMATRANGE: return FormatRange(WParam != 0, reinterpret_cast<FORMATRANGE*>(LParam));
    case EM_SETTARGETDEVICE: return 1; // lines always wrap at the window's width
    case EM_GETEVENTMASK: return LRESULT(FEventMask);
    // Returns the old mask; the new mask applies from the next notification on.
    case EM_SETEVENTMASK: {
        const DWORD Old = FEventMask;
        FEventMask = DWORD(LParam);
        return LRESULT(Old);
    }
    case EM_HIDESELECTION:
        FHideSelection = WParam != 0;
        InvalidateRect(FHandle, nullptr, false);
        return 0;
    case EM_SELECTIONTYPE: {
        const Integer A = FEditor.SelStart(), B = A + FEditor.SelLength();
        // Counts the object marks in the selection. Three characters including one object give
        // SEL_TEXT | SEL_MULTICHAR | SEL_OBJECT.
        const Integer Objects = Integer(std::count(Doc.Text().begin() + A, Doc.Text().begin() + B, ObjectMark));
        Word Kind = SEL_EMPTY;
        if (B - A > Objects)
            Kind |= SEL_TEXT | (B - A - Objects > 1 ? SEL_MULTICHAR : 0);
        if (Objects)
            Kind |= SEL_OBJECT | (Objects > 1 ? SEL_MULTIOBJECT : 0);
        return Kind;
    }
    case EM_SETBKGNDCOLOR: {
        const TColor Old = FBackColor;
        // A non-zero WParam sets white; otherwise the colour comes from LParam with its top byte
        // dropped. The previous colour is returned.
        FBackColor = WParam ? TColor(0xFFFFFF) : TColor(LParam & 0xFFFFFF);
        InvalidateRect(FHandle, nullptr, false);
        return LRESULT(Old);
    }
    case EM_GETTEXTRANGE: {
        auto* R = reinterpret_cast<TEXTRANGEW*>(LParam);
        if (!R || !R->lpstrText)
            return 0;
        // cpMin is clamped into the text and cpMax to at least cpMin, and -1 means to the end. The
        // buffer must hold B - A characters and a zero.
        const Integer A = std::clamp<Integer>(R->chrg.cpMin, 0, Doc.Length());
        const Integer B = R->chrg.cpMax < 0 ? Doc.Length() : std::clamp<Integer>(R->chrg.cpMax, A, Doc.Length());
        std::copy(Doc.Text().begin() + A, Doc.Text().begin() + B, R->lpstrText);
        R->lpstrText[B - A] = 0;
        return B - A;
    }
    case EM_GETOPTIONS: return LRESULT(FOptions);
    case EM_SETOPTIONS: {
        const DWORD V = DWORD(LParam);
        // An unknown operation leaves the options as they are and still returns them.
        switch (WParam) {
        case ECOOP_SET: FOptions = V; break;
        case ECOOP_OR: FOptions |= V; break;
        case ECOOP_AND: FOptions &= V; break;
        case ECOOP_XOR: FOptions ^= V; break;
        default: break;
        }
        return LRESULT(FOptions);
    }
    case EM_FINDTEXTEX: {
        auto* F = reinterpret_cast<FINDTEXTEXW*>(LParam);
        // A null or empty search text finds nothing.
        if (!F || !F->lpstrText || !*F->lpstrText)
            return -1;
        const StringView What(F->lpstrText);
        const bool Case = WParam & FR_MATCHCASE, Down = WParam & FR_DOWN;
        // Without FR_MATCHCASE, both the text and the needle are lowered before searching.
        const String Hay = Case ? Doc.Text() : AnsiLowerCase(Doc.Text());
        const String Needle = Case ? String(What) : AnsiLowerCase(What);
        const Integer From = std::clamp<Integer>(F->chrg.cpMin, 0, Doc.Length());
        const Integer To =
            F->chrg.cpMax < 0 ? (Down ? Doc.Length() : 0) : std::clamp<Integer>(F->chrg.cpMax, 0, Doc.Length());
        size_t At = String::npos;
        // A downward search starts at cpMin and accepts a match only if it ends at or before the
        // end bound. An upward search looks for a match ending at or before cpMin that starts at
        // or after the bound. For example, "ab" in "xxabxx", searched upward from 6 to 0, is found
        // at 2.
        if (Down) {
            At = Hay.find(Needle, size_t(From));
            if (At != String::npos && Integer(At + Needle.size()) > To)
                At = String::npos;
        } else if (From >= Integer(Needle.size())) {
            At = Hay.rfind(Needle, size_t(From) - Needle.size());
            if (At != String::npos && Integer(At) < To)
                At = String::npos;
        }
        if (At == String::npos)
            return -1;
        F->chrgText = { LONG(At), LONG(At + Needle.size()) };
        return LRESULT(At);
    }
    case EM_SETUNDOLIMIT:
        // Capped at the largest positive 32-bit value; the return is the limit the editor then
        // holds.
        FEditor.SetUndoLimit(Integer(std::min<WPARAM>(WParam, 0x7FFFFFFF)));
        return FEditor.UndoLimit();
    case EM_GETTEXTMODE: return LRESULT(FTextMode);
    case EM_SETTEXTMODE:
        // The mode can change only while the control is empty.
        if (Doc.Length())
            return 1; // the mode of a control holding text stays
        if (WParam & (TM_PLAINTEXT | TM_RICHTEXT))
            FTextMode = (FTextMode & ~(TM_PLAINTEXT | TM_RICHTEXT)) | (WParam & (TM_PLAINTEXT | TM_RICHTEXT));
        if (WParam & (TM_SINGLELEVELUNDO | TM_MULTILEVELUNDO))
            FTextMode = (FTextMode & ~(TM_SINGLELEVELUNDO | TM_MULTILEVELUNDO)) |
                (WParam & (TM_SINGLELEVELUNDO | TM_MULTILEVELUNDO));
        // Single-level undo caps the undo limit at 1.
        if (FTextMode & TM_SINGLELEVELUNDO)
            FEditor.SetUndoLimit(std::min(FEditor.UndoLimit(), 1));
        return 0;
    case EM_AUTOURLDETECT:
        FEditor.SetAutoURLDetect(WParam != 0);
        InvalidateRect(FHandle, nullptr, false);
        return 0;
    case EM_GETAUTOURLDETECT: return FEditor.AutoURLDetect() ? 1 : 0;
    case EM_GETTEXTEX: {
        const auto* G = reinterpret_cast<const GETTEXTEX*>(WParam);
        Char* Buffer = reinterpret_cast<Char*>(LParam);
        // Only UTF-16 output is produced. cb counts bytes, so 10 bytes hold 4 characters and a
        // terminator.
        if (!G || !Buffer || G->cb < sizeof(Char) || G->codepage != CP_UTF16LE)
            return 0;
        const String Text = (G->flags & GT_SELECTION) ? FEditor.SelText() : Doc.Text();
        const size_t N = std::min(Text.size(), G->cb / sizeof(Char) - 1);
        std::copy_n(Text.begin(), N, Buffer);
        Buffer[N] = 0;
        return LRESULT(N);
    }
    // Always the character count, whatever flags and code page are asked for.
    case EM_GETTEXTLENGTHEX: return LRESULT(Doc.Length());
    case EM_GETLANGOPTIONS: return LRESULT(FLangOptions);
    case EM_SETLANGOPTIONS: FLangOptions = DWORD(LParam); return 1;
    case EM_SCROLLCARET: ScrollCaret(); return 0;
    case EM_GETSCROLLPOS:
        // The horizontal position is always reported as 0.
        if (auto* P = reinterpret_cast<POINT*>(LParam))
            *P = { 0, LONG(VertScroll().Position) };
        return 1;
    case EM_SETSCROLLPOS:
        if (const auto* P = reinterpret_cast<const POINT*>(LParam))
            ScrollTo(Integer(P->y));
        return 1;
    case WM_VSCROLL: {
        const TScrollState S = VertScroll();
        constexpr Integer Line = 16; // pixels: a line of the default font
        // Line steps move a fixed 16 pixels, and page steps move one text-area height. Thumb
        // positions come from the high word, which is 16 bits wide. Every request goes through
        // ScrollTo's clamp, so SB_BOTTOM ends at Total minus Page.
        switch (Integer(LOWORD(WParam))) {
        case SB_LINEUP: ScrollTo(S.Position - Line); break;
        case SB_LINEDOWN: ScrollTo(S.Position + Line); break;
        case SB_PAGEUP: ScrollTo(S.Position - S.Page); break;
        case SB_PAGEDOWN: ScrollTo(S.Position + S.Page); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: ScrollTo(Integer(HIWORD(WParam))); break;
        case SB_TOP: ScrollTo(0); break;
        case SB_BOTTOM: ScrollTo(S.Total); break;
        default: break;
        }
        return 0;
    }
    case WM_KEYDOWN: KeyDown(Word(WParam)); return 0;
    case WM_CHAR: {
        const Char C = Char(WParam);
        // Control characters other than tab never insert text through WM_CHAR, and a full window
        // takes no more.
        if (ReadOnly() || (C < 0x20 && C != u'\t') || !Fits(1))
            return 0;
        FPendingMsg = WM_CHAR;
        FPendingWParam = WParam;
        const String Before = Doc.Text();
        const HWND Wnd = FHandle;
        FEditor.KeyPress(C);
        // Changed runs only when the text really changed; a character refused by the protection
        // check changes nothing.
        if (FEditor.Document().Text() != Before)
            Changed();
        if (RichEditWindowOf(Wnd) == this)
            ScrollCaret();
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: Click(Msg, LParam); return 0;
    case WM_SETCURSOR: {
        // The client area's cursor is the text's; elsewhere the window's.
        if (reinterpret_cast<HWND>(WParam) != FHandle || std::int16_t(LOWORD(LParam)) != HTCLIENT)
            return DefWindowProc(FHandle, Msg, WParam, LParam);
        POINT P;
        GetCursorPos(&P);
        ScreenToClient(FHandle, &P);
        // The shape is chosen at the pointer's current client position, which is read here rather
        // than taken from the message.
        SetCursor(CreateFontCursor(CursorShapeAt(Point(P.x, P.y))));
        return 1;
    }
    // A right-button release reaches the default handling only when ContextMenuOnRightUp is set.
    case WM_RBUTTONUP: return ContextMenuOnRightUp ? DefWindowProc(FHandle, Msg, WParam, LParam) : 0;
    case WM_SETFOCUS:
    // Focus changes repaint the window, so the caret and a hidden selection appear or disappear.
    case WM_KILLFOCUS: InvalidateRect(FHandle, nullptr, false); return 0;
    case WM_PAINT: {
        // A bare window of the class has no canvas of its own: controls
        // paint it through PaintRichEdit.
        PAINTSTRUCT Ps;
        // BeginPaint and EndPaint validate the update region, so WM_PAINT is not sent again for
        // the same region.
        BeginPaint(FHandle, &Ps);
        EndPaint(FHandle, &Ps);
        return 0;
    }
    default: return DefWindowProc(FHandle, Msg, WParam, LParam);
    }
}
