#include "platform/vcl/LayoutCheck.h"
#include "platform/gdi/Canvas.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.ComboBoxEx.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Themes.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowPlacement.h"
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>

const Char* const MessageLabelName = u"MessageLabel";

namespace {

std::string RectText(const TRect& R)
{
    return "(" + std::to_string(R.Left) + "," + std::to_string(R.Top) + ")-(" + std::to_string(R.Right) + "," +
        std::to_string(R.Bottom) + ") " + std::to_string(R.Width()) + "x" + std::to_string(R.Height());
}

std::string ControlPath(TControl* Control, TControl* Root)
{
    std::string Path;
    for (TControl* C = Control; C; C = C->Parent()) {
        const String Name = C->Name().empty() ? C->ClassName() : C->Name();
        Path = Path.empty() ? StringToUTF8(Name) : StringToUTF8(Name) + "/" + Path;
        if (C == Root)
            break;
    }
    return Path + " (" + StringToUTF8(Control->ClassName()) + ")";
}

// Text's size laid out by DrawText in Control's font, lines broken at
// Width when Wrap.
TSize Measure(TControl* Control, const String& Text, Integer Width, bool Wrap)
{
    TOwnedPtr<TCanvas> C(MakeOwned<TCanvas>());
    C->SetFont(Control->Font());
    TRect R { 0, 0, std::max<Integer>(Width, 1), 0 };
    C->DrawText(Text, R, DT_EXPANDTABS | DT_CALCRECT | (Wrap ? DT_WORDBREAK : DT_SINGLELINE));
    return { R.Width(), R.Height() };
}

bool Inside(const TRect& Outer, const TRect& Inner)
{
    return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Outer.Right >= Inner.Right &&
        Outer.Bottom >= Inner.Bottom;
}

// Control's rectangle on the screen.
TRect ScreenRect(TControl* Control)
{
    const TRect R = Control->BoundsRect();
    const TPoint P =
        Control->Parent() ? Control->Parent()->ClientToScreen({ R.Left, R.Top }) : TPoint { R.Left, R.Top };
    return { P.X, P.Y, P.X + R.Width(), P.Y + R.Height() };
}

// The work area of the screen a shown top-level form lies on; empty for
// anything else (a control alone, a hidden or minimised window) and for a
// maximised window, which the window manager fits to the work area (the
// size we give it first, the whole work area, lasts until the window
// manager's own arrives and is not what the user sees).
TRect WorkAreaOf(TControl* Root)
{
    auto* Form = DynamicCast<TCustomForm>(Root);
    if (!Form || Form->Parent() || !Form->HandleAllocated() || !Form->Visible() || Form->WindowState() != wsNormal)
        return {};
    // The desktop's parts (a background over the whole monitor, a form's
    // companion) never take activation and lie where the desktop is.
    if (GetWindowLongPtr(Form->Handle(), GWL_EXSTYLE) & WS_EX_NOACTIVATE)
        return {};
    // A form painted as it is made ready, before it shows (and is placed),
    // is not on the screen yet.
    if (!IsWindowVisible(Form->Handle()))
        return {};
    TMonitor* Monitor = Form->Monitor();
    return Monitor ? Monitor->WorkareaRect() : TRect {};
}

class TChecker {
public:
    TChecker(TControl* Root, bool OnScreen)
        : FRoot(Root)
    {
        const TPoint Origin = Root->ClientOrigin();
        const TRect Client = Root->ClientRect();
        FWindowClient = { Origin.X, Origin.Y, Origin.X + Client.Width(), Origin.Y + Client.Height() };
        FWorkArea = OnScreen ? WorkAreaOf(Root) : TRect {};
        if (!FWorkArea.IsEmpty() && !Inside(FWorkArea, FWindowClient))
            Add(Root,
                "the window's client area " + RectText(FWindowClient) + " reaches out of the screen's work area " +
                    RectText(FWorkArea));
    }
    std::vector<TLayoutFinding> Findings;

    void Walk(TControl* Control, bool Scrolled = false)
    {
        CheckText(Control);
        auto* Win = DynamicCast<TWinControl>(Control);
        if (!Win)
            return;
        std::vector<TControl*> Shown;
        for (Integer I = 0; I < Win->ControlCount(); ++I) {
            TControl* Child = Win->Controls(I);
            // A message box says what it is about in this label, sized to
            // its text: without one it has no size at all.
            if (Child->Visible() && Child->Name() == MessageLabelName && Child->Caption().empty())
                Add(Child, "the message has no text");
            if (Child->Visible() && Child->Width() > 0 && Child->Height() > 0)
                Shown.push_back(Child);
        }
        for (size_t I = 0; I < Shown.size(); ++I)
            for (size_t J = I + 1; J < Shown.size(); ++J)
                CheckOverlap(Shown[I], Shown[J]);
        // A captioned control reaching out of its parent's client area, out
        // of its window's or off the screen's work area is cut there (a
        // scrolling parent shows the rest by scrolling; the first of the
        // three that cuts it is named).
        const bool Scrolls = DynamicCast<TScrollingWinControl>(Win) != nullptr;
        Scrolled = Scrolled || Scrolls;
        const TRect Client = Win->ClientRect();
        for (TControl* Child : Shown) {
            if (Child->Caption().empty() || Scrolls)
                continue;
            const std::string Quoted = "\"" + StringToUTF8(Child->Caption()) + "\"";
            const TRect R = Child->BoundsRect();
            if (!Inside(Client, R)) {
                Add(Child,
                    Quoted + " reaches out of its parent's client area " + RectText(Client) + ": " + RectText(R));
                continue;
            }
            if (Scrolled)
                continue;
            const TRect OnScreen = ScreenRect(Child);
            if (!Inside(FWindowClient, OnScreen))
                Add(Child,
                    Quoted + " reaches out of its window's client area " + RectText(FWindowClient) + ": " +
                        RectText(OnScreen));
            else if (!FWorkArea.IsEmpty() && !Inside(FWorkArea, OnScreen))
                Add(Child,
                    Quoted + " is cut by the screen's work area " + RectText(FWorkArea) + ": " + RectText(OnScreen));
        }
        for (TControl* Child : Shown)
            Walk(Child, Scrolled);
    }

private:
    TControl* FRoot;
    // The root's client area and the screen's work area, on the screen.
    TRect FWindowClient, FWorkArea;

    void Add(TControl* Control, const std::string& Problem)
    {
        Findings.push_back({ ControlPath(Control, FRoot), Problem });
    }

    // Text drawn in a room of Room: wider or taller than it is a finding.
    void Fit(TControl* Control, const String& Text, const TSize& Need, const TSize& Room, const std::string& What = {})
    {
        if (Text.empty())
            return;
        const std::string Quoted = (What.empty() ? "" : What + " ") + "\"" + StringToUTF8(Text) + "\"";
        const TRect Bounds = Control->BoundsRect();
        if (Need.cx > Room.cx)
            Add(Control,
                Quoted + " needs " + std::to_string(Need.cx) + " px wide, has " + std::to_string(Room.cx) + " in " +
                    RectText(Bounds));
        if (Need.cy > Room.cy)
            Add(Control,
                Quoted + " needs " + std::to_string(Need.cy) + " px high, has " + std::to_string(Room.cy) + " in " +
                    RectText(Bounds));
    }

    // A word that fits a line whole is never broken across lines: lines
    // break at blanks (a zero-width space too), after a hyphen or a slash
    // (a long path).
    void CheckBreaks(TControl* Control, const String& Text, Integer Width)
    {
        TOwnedPtr<TCanvas> C(MakeOwned<TCanvas>());
        C->SetFont(Control->Font());
        const std::vector<String> Lines = C->TextLines(Text, Width, DT_EXPANDTABS | DT_WORDBREAK | DT_NOPREFIX);
        auto Blank = [](Char Ch) { return Ch == u' ' || Ch == u'\t' || Ch == u'\r' || Ch == u'\n' || Ch == u'\u200B'; };
        size_t At = 0;
        for (size_t I = 0; I < Lines.size(); ++I) {
            const size_t Found = Text.find(Lines[I], At);
            if (Found == String::npos)
                return;
            const bool Inside = I > 0 && Found == At && Found > 0 && Found < Text.size() && !Blank(Text[Found - 1]) &&
                !Blank(Text[Found]) && Text[Found - 1] != u'-' && Text[Found - 1] != u'\u2010' &&
                Text[Found - 1] != u'/';
            At = Found + Lines[I].size();
            if (!Inside)
                continue;
            size_t Begin = Found - 1, End = Found;
            while (Begin > 0 && !Blank(Text[Begin - 1]))
                --Begin;
            while (End < Text.size() && !Blank(Text[End]))
                ++End;
            const String Word = Text.substr(Begin, End - Begin);
            const Integer Need = MeasureText(Control->Font(), Word).cx;
            if (Need <= Width)
                Add(Control,
                    "\"" + StringToUTF8(Word) + "\" is broken across lines after \"" +
                        StringToUTF8(Text.substr(Begin, Found - Begin)) + "\", though it fits a line (" +
                        std::to_string(Need) + " of " + std::to_string(Width) + " px)");
        }
    }

    void CheckText(TControl* Control)
    {
        const Integer W = Control->ClientWidth(), H = Control->ClientHeight();
        if (auto* Label = DynamicCast<TCustomLabel>(Control)) {
            if (Label->EllipsisPosition() != epNone)
                return;
            const String& Text = Label->Caption();
            Fit(Control, Text, Measure(Control, Text, W, Label->WordWrap()), { W, H });
            if (Label->WordWrap())
                CheckBreaks(Control, Text, W);
        } else if (auto* Button = DynamicCast<TCustomButton>(Control)) {
            // Inside the two-pixel frame, beside a split button's arrow.
            const TRect Arrow = Button->DropDownRect();
            const Integer Room = (Arrow.IsEmpty() ? W : Arrow.Left) - 4;
            const String& Text = Button->Caption();
            // A push button shows nothing but its caption.
            if (Text.empty())
                Add(Control, "a button without a caption");
            Fit(Control, Text, Measure(Control, Text, Room, Button->WordWrap()), { Room, H - 4 });
        } else if (DynamicCast<TCustomCheckBox>(Control) || DynamicCast<TRadioButton>(Control)) {
            // Beside the box and its four-pixel gap.
            TCustomStyleServices* Style = StyleServices();
            const Integer Box = std::max(Style->GetElementSize(Style->GetElementDetails(teCheckBoxUnchecked)).X, 1);
            const Integer Room = W - Box - 4;
            const String& Text = Control->Caption();
            Fit(Control, Text, Measure(Control, Text, Room, false), { Room, H });
        } else if (auto* Combo = DynamicCast<TCustomComboBox>(Control)) {
            // The shown item (or typed text) between the one-pixel frame and
            // the arrow button, from two pixels in; an extended box draws
            // the item's picture and a four-pixel gap first.
            const Integer Index = Combo->ItemIndex();
            const String Text =
                Index >= 0 && Index < Combo->Items()->Count() ? Combo->Items()->Strings(Index) : Combo->Text();
            // A box whose open list is wider than itself shows long
            // entries (a drive's name) whole there, cut in the box by design.
            Integer Room = std::max(W, Combo->DroppedWidth()) - 4 - GetSystemMetrics(SM_CXVSCROLL);
            if (auto* Ex = DynamicCast<TCustomComboBoxEx>(Control); Ex && Ex->Images())
                Room -= Ex->Images()->Width() + 4;
            // Only the width: the box is as high as its item height, which
            // does not follow the font at 144 dpi (a line of 22 px in 20).
            Fit(Control, Text, { Measure(Control, Text, Room, false).cx, 0 }, { Room, 0 });
        } else if (auto* List = DynamicCast<TCustomListView>(Control)) {
            if (List->ViewStyle() != vsReport)
                return;
            // A header's caption starts 6 px in (after its image) and ends
            // 4 px before the column's edge.
            for (Integer I = 0; I < List->Columns()->Count(); ++I) {
                TListColumn* Col = List->Columns()->Items(I);
                Integer Room = Col->Width() - 10;
                if (List->SmallImages() && Col->ImageIndex() >= 0)
                    Room -= List->SmallImages()->Width() + 2;
                const TSize Need = MeasureText(Control->Font(), Col->Caption());
                Fit(Control, Col->Caption(), { Need.cx, 0 }, { Room, 0 }, "column " + std::to_string(I));
            }
        }
    }

    void CheckOverlap(TControl* A, TControl* B)
    {
        if (DynamicCast<TBevel>(A) || DynamicCast<TBevel>(B))
            return;
        const TRect RA = A->BoundsRect(), RB = B->BoundsRect();
        // A picture under the whole of another control is its background.
        if ((DynamicCast<TImage>(A) && Inside(RA, RB)) || (DynamicCast<TImage>(B) && Inside(RB, RA)))
            return;
        const TRect Common { std::max(RA.Left, RB.Left), std::max(RA.Top, RB.Top), std::min(RA.Right, RB.Right),
            std::min(RA.Bottom, RB.Bottom) };
        if (Common.Left >= Common.Right || Common.Top >= Common.Bottom)
            return;
        Add(A,
            "overlaps " + ControlPath(B, FRoot) + ": " + RectText(RA) + " and " + RectText(RB) +
                (A->Caption().empty() ? "" : ", text \"" + StringToUTF8(A->Caption()) + "\"") +
                (B->Caption().empty() ? "" : " / \"" + StringToUTF8(B->Caption()) + "\""));
    }
};

}

std::vector<TLayoutFinding> CheckLayout(TControl* Root, bool OnScreen)
{
    if (!Root)
        return {};
    TChecker Checker(Root, OnScreen);
    Checker.Walk(Root);
    return std::move(Checker.Findings);
}

namespace {

// Where each button a user may press lies in Window's client area, so the
// tests press it where the program put it at the screen's size.
void AddButtonPlaces(TWinControl* Window, TWinControl* Parent, const std::string& Caption, std::string& Report)
{
    const TPoint Origin = Window->ClientToScreen({ 0, 0 });
    const TRect Client = Window->ClientRect();
    for (Integer I = 0; I < Parent->ControlCount(); ++I) {
        TControl* Child = Parent->Controls(I);
        if (!Child->Visible())
            continue;
        if (DynamicCast<TCustomButton>(Child) && Child->Enabled() && !Child->Caption().empty()) {
            const TPoint At = Child->ClientToScreen({ Child->Width() / 2, Child->Height() / 2 });
            const TPoint In { At.X - Origin.X, At.Y - Origin.Y };
            // Its middle in view: not cut off by a parent that scrolls.
            bool Shown = true;
            for (TWinControl* P = Parent; Shown && P != Window; P = P->Parent()) {
                const TPoint Corner = P->ClientToScreen({ 0, 0 });
                Shown = At.X >= Corner.X && At.X < Corner.X + P->ClientWidth() && At.Y >= Corner.Y &&
                    At.Y < Corner.Y + P->ClientHeight();
            }
            if (Shown && In.X >= Client.Left && In.X < Client.Right && In.Y >= Client.Top && In.Y < Client.Bottom)
                Report += "@@ " + Caption + ": " + StringToUTF8(Child->Caption()) + " at " + std::to_string(In.X) +
                    " " + std::to_string(In.Y) + "\n";
        }
        if (auto* Win = DynamicCast<TWinControl>(Child))
            AddButtonPlaces(Window, Win, Caption, Report);
    }
}

// Where the control holding the focus in Window lies, by its name, when its
// middle is in view: the tests that drive the program by keys see where a
// key goes and that the focus shows.
void AddFocusPlace(TWinControl* Window, const std::string& Caption, std::string& Report)
{
    auto* Focus = DynamicCast<TWinControl>(FindControl(GetFocus()));
    if (!Focus || Focus == Window || !Window->ContainsControl(Focus) || !Focus->Showing())
        return;
    const TPoint At = Focus->ClientToScreen({ Focus->Width() / 2, Focus->Height() / 2 });
    for (TWinControl* P = Focus->Parent(); P; P = P->Parent()) {
        const TPoint Corner = P->ClientToScreen({ 0, 0 });
        if (At.X < Corner.X || At.X >= Corner.X + P->ClientWidth() || At.Y < Corner.Y ||
            At.Y >= Corner.Y + P->ClientHeight())
            return;
    }
    const TPoint Origin = Window->ClientToScreen({ 0, 0 });
    Report += "@@ " + Caption + ": focus " + StringToUTF8(Focus->Name()) + " at " + std::to_string(At.X - Origin.X) +
        " " + std::to_string(At.Y - Origin.Y) + "\n";
}

// After any paint in a window, a child's too (a page shown anew paints
// only itself): "@= caption", the buttons' places and the focus's, when
// they changed.
void ReportButtonPlaces(const char* File, TWinControl* Painted)
{
    TWinControl* Window = Painted;
    while (Window->Parent())
        Window = Window->Parent();
    static std::map<std::string, std::string> Last;
    const std::string Caption = StringToUTF8(Window->Caption());
    std::string Report = "@= " + Caption + "\n";
    AddButtonPlaces(Window, Window, Caption, Report);
    AddFocusPlace(Window, Caption, Report);
    std::string& Written = Last[Caption];
    if (Written == Report)
        return;
    Written = Report;
    std::ofstream(File, std::ios::app) << Report;
}

}

void ReportLayoutWhenAsked(TWinControl* Window)
{
    static const char* const File = std::getenv("X_LAYOUT_REPORT");
    if (!File || !*File || !Window)
        return;
    ReportButtonPlaces(File, Window);
    if (Window->Parent())
        return;
    // The last report of each caption and the size it was made at: a
    // window is written again when its findings change, or its size (a
    // test that maximises, restores or resizes it waits for the report
    // of the new size).
    static std::map<std::string, std::pair<std::string, std::pair<Integer, Integer>>> Last;
    const std::string Caption = StringToUTF8(Window->Caption());
    std::string Report = "== " + Caption + "\n";
    // As the user sees it: on the screen too (a window or control the
    // work area cuts is a finding).
    for (const TLayoutFinding& F : CheckLayout(Window, true))
        Report += Caption + ": " + F.Control + ": " + F.Problem + "\n";
    const std::pair<Integer, Integer> Size { Window->Width(), Window->Height() };
    auto& Written = Last[Caption];
    if (Written.first == Report && Written.second == Size)
        return;
    Written = { Report, Size };
    std::ofstream(File, std::ios::app) << Report;
}
