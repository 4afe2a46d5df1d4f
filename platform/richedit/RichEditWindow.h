// The rich-edit window classes: a window whose procedure speaks the
// rich-edit messages (RichEditMessages.h) over the engine's editor, and
// tells its parent of changes with EN_ notifications.
//
//     const TRichEditLibrary* Lib = LoadRichEditLibrary(u"RICHED20.DLL");
//     HWND Edit = CreateWindowEx(0, Lib->ClassName, u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 80, Parent);
//     SendMessage(Edit, EM_REPLACESEL, 0, LPARAM(u"Hello"));
//
// The "libraries" are only names: each one registers its class on first
// load. A control of the class library that keeps its own window procedure
// hands the messages it leaves alone to RichEditWindowProc, paints through
// PaintRichEdit and takes the notifications through OnNotify instead of
// its parent's WM_NOTIFY.
#pragma once
#include "platform/richedit/RichEditMessages.h"
#include "platform/richedit/RichEditor.h"
#include "platform/richedit/RichLayout.h"
#include <functional>
#include <memory>
#include <span>

class TCanvas;

struct TRichEditLibrary {
    const Char* FileName; // what a control asks to load
    const Char* ClassName; // the window class it brings
    Integer Version; // tenths: 41 for 4.1
};

// The library of that file name, its class registered; null when there is
// none (or the seam below emptied the list).
const TRichEditLibrary* LoadRichEditLibrary(StringView FileName);
// Every library known, in no order.
std::span<const TRichEditLibrary> RichEditLibraries();
// Tests: with false, no library loads (the platform without a rich-edit
// control); true brings them back.
void SetRichEditLibrariesAvailable(bool Value);

LRESULT RichEditWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// The state behind one rich-edit window.
class TRichEditWindow {
public:
    explicit TRichEditWindow(HWND Wnd);

    HWND Handle() const { return FHandle; }
    TRichEditor& Editor() { return FEditor; }
    const TRichDocument& Document() const { return FEditor.Document(); }

    LRESULT Message(UINT Msg, WPARAM WParam, LPARAM LParam);
    // The visible text, selection and caret on Canvas, whose (0, 0) is the
    // client area's corner; Focused draws the caret. A vertical scroll
    // bar's strip, when one shows, is left to the caller.
    void Paint(TCanvas* Canvas, const TRect& Client, bool Focused);
    // The character nearest a client point.
    Integer CharFromPos(TPoint Pos);
    // The cursor shape (platform/win/Cursors.h) over a client point: the arrow over
    // the scroll bar's strip, an object or the selection (which a drag would
    // take), the hand over a link, else the text cursor.
    Integer CursorShapeAt(TPoint Pos);

    // Vertical scrolling in pixels: the text's height, the client area's
    // and the first row shown. A window with WS_VSCROLL shows its bar at
    // the client area's right edge while the text is taller than the
    // client area (always with ES_DISABLENOSCROLL); the text then wraps
    // at the room left of it.
    struct TScrollState {
        Integer Total = 0, Page = 0, Position = 0;
        bool Bar = false;
    };
    TScrollState VertScroll();
    // Clamped; true when the position changed (the window is repainted).
    bool ScrollTo(Integer Position);

    // Notifications go here when set (answer as WM_NOTIFY would), else to
    // the parent window. EN_CHANGE comes as OnChange, else WM_COMMAND.
    std::function<LRESULT(NMHDR& Header)> OnNotify;
    std::function<void()> OnChange;
    // The room between the client area's edges and the text, in pixels at
    // 96 dpi (scaled to the screen's): an edit field keeps its text off its
    // border, as the desktop's toolkits do. None for a bare window of the
    // class. Drawing, hit testing and scrolling all keep to it; a field too
    // low for its inset and a line gives up the inset above and below.
    TPoint TextInset;
    // Where the text lies in the client area: inside the inset, left of the
    // vertical bar's strip while one shows.
    TRect TextRect();
    // A right-button release asks the window for its context menu
    // (WM_CONTEXTMENU), as an edit control does; a rich-edit window leaves
    // that to its owner unless it is turned on.
    bool ContextMenuOnRightUp = false;
    // An object an edit took out of the text (the container's DeleteObject);
    // told after the edit, before its EN_CHANGE. The handler may destroy
    // the window.
    std::function<void(const TRichObject& Object)> OnDeleteObject;
    // Tells OnDeleteObject of what the edits took out so far; false when a
    // handler destroyed the window (nothing of it may then be touched).
    bool TellDeletedObjects();

    DWORD EventMask() const { return FEventMask; }
    bool Modified() const { return FModified; }
    bool ReadOnly() const { return FOptions & ECO_READONLY; }
    Integer TextLimit() const { return FLimit; }
    bool PlainText() const { return FTextMode & TM_PLAINTEXT; }
    TColor BackColor() const { return FBackColor; }

private:
    LRESULT Notify(NMHDR& Header, UINT Code);
    void Changed();
    void SelectionChanged();
    bool StreamIn(WPARAM Format, EDITSTREAM& Stream);
    bool StreamOut(WPARAM Format, EDITSTREAM& Stream);
    LRESULT FormatRange(bool Render, FORMATRANGE* Range);
    // The text laid out at the width it wraps at, and where it lies in the
    // client area (TextRect).
    TRichPage LaidOut(TRect* Text = nullptr);
    // The last layout and what it was made for (the window's size and
    // styles, the screen's resolution and bar width, the text itself).
    struct TLayoutKey {
        Integer ClientWidth = 0, ClientHeight = 0;
        LONG_PTR Style = 0, ExStyle = 0;
        Integer DpiX = 0, DpiY = 0, BarWidth = 0;
        TPoint Inset;
        bool operator==(const TLayoutKey&) const = default;
    };
    struct TLayout {
        TLayoutKey Key;
        TRichDocument Doc;
        TRect Text;
        bool Bar = false; // the vertical bar's strip shows
        TRichPage Page;
    };
    std::unique_ptr<TLayout> FLayout;
    // The page a measuring EM_FORMATRANGE laid out, for the drawing one
    // that follows with the same range and text (flushed by a null range).
    struct TMeasured {
        TRichDocument Doc;
        Integer Start = 0;
        TRect Area;
        TRichPage Page;
    };
    std::unique_ptr<TMeasured> FMeasured;
    // The paragraphs as the last layout set them up: a window laid out
    // again at a new width only breaks their lines again.
    TRichLayoutCache FShapes;
    // The character drawn under a client point, or -1 (a margin, the
    // space past a line's end or below the text).
    Integer CharUnder(TPoint Pos);
    // Scrolls as little as shows the caret's line.
    void ScrollCaret();
    // Up and down a line, at the caret's x.
    void LineKey(Word Key, bool Shift);
    void KeyDown(Word Key);
    // The clipboard: the selection as text, rich text and (a lone picture)
    // PNG; pasting rich text, a picture or text in that order unless
    // Format names one (0: the best there is).
    void Copy(bool Cut);
    bool Paste(UINT Format);
    bool CanPaste(UINT Format) const;
    // A window going away while its copy is on the clipboard asks whether
    // the copy stays (EN_SAVECLIPBOARD); refused, the clipboard is emptied.
    void OfferClipboard();
    void Click(UINT Msg, LPARAM LParam);
    // Whether typing N more characters over the selection keeps the text
    // within the limit.
    bool Fits(Integer N) const;

    HWND FHandle;
    TRichEditor FEditor;
    DWORD FEventMask = 0;
    DWORD FOptions = ECO_AUTOWORDSELECTION;
    DWORD FLangOptions = IMF_AUTOFONT;
    WPARAM FTextMode = TM_RICHTEXT | TM_MULTILEVELUNDO;
    Integer FLimit = DefaultRichTextLimit;
    TColor FBackColor = 0xFFFFFF;
    bool FModified = false;
    bool FHideSelection = false;
    // The selection last told with EN_SELCHANGE.
    CHARRANGE FToldSel;
    Integer FScrollY = 0;
    // What this window last put on the clipboard as rich text.
    std::string FCopied;
    Integer FCopiedObjects = 0, FCopiedChars = 0;
    // The protected change being asked about: its message.
    UINT FPendingMsg = 0;
    WPARAM FPendingWParam = 0;
    LPARAM FPendingLParam = 0;
};

// The state of a window of a rich-edit class (or of a control that hands
// its messages to RichEditWindowProc); null for any other window.
TRichEditWindow* RichEditWindowOf(HWND Wnd);
void PaintRichEdit(HWND Wnd, TCanvas* Canvas, const TRect& Client, bool Focused);
