/*
 * Implements the framework's form classes and the helpers around them. TXWinForm lists itself on
 * the application's task bar while shown, follows language changes, and turns a system close into
 * a close command for the dialog that owns it. TXFormStyle holds a form's style settings; when its
 * target form uses another style object it forwards each change there, and otherwise it applies
 * the change to the form. TXForm draws its frame from skin data, keeps a caption frame and a
 * translucent companion window beneath itself, and cuts its window region from the skin's border
 * strips and its children's boxes, reusing regions and box lists from one step to the next. The
 * rest keeps forms on a monitor, stores and restores their place, and opens links.
 */
#include "framework/forms/XForms.h"
#include "framework/core/XCore.Interfaces.h"
#include "framework/core/XEngine.Gears.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XCaptionFr.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XDlg.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/graphics/XExtCtrls.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/TypInfo.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/Painting.h"
#include "platform/win/ShellExecute.h"
#include "platform/win/WindowPlacement.h"
#include "platform/win/WindowTree.h"
#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

X_REGISTER_CLASS(TXWinForm)
X_REGISTER_CLASS(TXCustomFormSkinData)
X_REGISTER_CLASS(TXFormSkinData)
X_REGISTER_CLASS(TXFormStyle)
X_REGISTER_CLASS(TXAlphaForm)
X_REGISTER_CLASS(TXForm)
X_REGISTER_CLASS(TXPopForm)
X_REGISTER_CLASS(TXWindowScreenState)

X_PUBLISHED(TXCustomFormSkinData)
{
    // The three read-only entries expose objects that Create makes and the skin data owns, so they
    // are read through and never replaced.
    X_PROP(CaptionClassName, CaptionClassName, SetCaptionClassName);
    X_PROP(AlphaStyle, AlphaStyle, SetAlphaStyle).Default(false);
    X_PROP_READONLY(AlphaColor, AlphaColor);
    X_PROP_READONLY(Color, Color);
    X_PROP_READONLY(CaptionColor, CaptionColor);
    X_PROP_READONLY(Border, Border);
}

X_PUBLISHED(TXFormStyle)
{
    // These defaults are the same values SetDefaults sets.
    X_PROP(SkinDataName, SkinDataName, SetSkinDataName).Default(u"Form");
    X_PROP(SkinStyle, SkinStyle, SetSkinStyle);
    X_PROP(BorderStyle, BorderStyle, SetBorderStyle).Default(bsSizeable);
    X_PROP(Position, Position, SetPosition).Default(poDesigned);
    X_PROP(DefaultMonitor, DefaultMonitor, SetDefaultMonitor).Default(dmActiveForm);
    X_PROP(optShowTaskBar, optShowTaskBar, SetoptShowTaskBar).Default(true);
}

X_PUBLISHED(TXWindowScreenState)
{
    // RestoreWindow compares the scaling and the desktop size against the screen before it trusts
    // the stored size and place.
    X_PROP(Scaling, Scaling, SetScaling);
    X_PROP(DesktopWidth, DesktopWidth, SetDesktopWidth);
    X_PROP(DesktopHeight, DesktopHeight, SetDesktopHeight);
    X_PROP(WindowState, WindowState, SetWindowState);
    X_PROP(Width, Width, SetWidth);
    X_PROP(Height, Height, SetHeight);
    X_PROP(Left, Left, SetLeft);
    X_PROP(Top, Top, SetTop);
}

X_MESSAGES(TXWinForm)
{
    X_MESSAGE(WM_SYSCOMMAND, WMSysCommand);
    X_MESSAGE(CM_SHOWINGCHANGED, CMShowingChanged);
}

X_MESSAGES(TXAlphaForm)
{
    X_MESSAGE(CM_MOUSELEAVE, CMMouseLeave);
    X_MESSAGE(WM_MOUSEACTIVATE, WMMouseActivate);
}

X_MESSAGES(TXForm)
{
    X_MESSAGE(WM_NCHITTEST, WMNCHitTest);
    X_MESSAGE(WM_NCCALCSIZE, WMNCCalcSize);
    X_MESSAGE(WM_NCPAINT, WMNCPaint);
    X_MESSAGE(WM_NCACTIVATE, WMNCActivate);
    X_MESSAGE(WM_ACTIVATE, WMActivate);
    X_MESSAGE(WM_WINDOWPOSCHANGED, WMWindowPosChanged);
    X_MESSAGE(WM_SIZE, WMSize);
    X_MESSAGE(CM_TEXTCHANGED, CMTextChanged);
    X_MESSAGE(CM_CONTROLCHANGE, CMControlChange);
}

X_MESSAGES(TXPopForm)
{
    X_MESSAGE(CM_MOUSELEAVE, CMMouseLeave);
}

namespace {

bool IsDestroying(const TComponent* C)
{
    return C->ComponentState().Contains(csDestroying);
}

bool SameBox(const pixman_box32_t& A, const pixman_box32_t& B)
{
    return A.x1 == B.x1 && A.y1 == B.y1 && A.x2 == B.x2 && A.y2 == B.y2;
}

// A box is four 32-bit numbers and nothing else: equal bytes, equal boxes.
static_assert(std::has_unique_object_representations_v<pixman_box32_t>);
// An empty pair is judged equal without memcmp, because the data pointers of empty spans may be
// null.
bool SameBoxes(std::span<const pixman_box32_t> A, std::span<const pixman_box32_t> B)
{
    return A.size() == B.size() && (A.empty() || std::memcmp(A.data(), B.data(), A.size_bytes()) == 0);
}

// Into Result, the part of the union of Borders and Children that the
// union of BordersBefore and Children lacked: the children stayed, so
// only the border strips that changed count, and the children reaching
// what they add are taken away from it. BordersShape and
// BordersShapeBefore are the regions of the two lists of strips.
void NewlyCovered(std::span<const pixman_box32_t> Borders, std::span<const pixman_box32_t> BordersBefore,
    std::span<const pixman_box32_t> Children, const TRegion& BordersShape, const TRegion& BordersShapeBefore,
    TRegion& Result)
{
    // Asked for each child: a lambda, made part of the loop.
    const auto Overlap = [](const pixman_box32_t& A, const pixman_box32_t& B) {
        // Boxes are half-open, so boxes that only touch do not overlap: with A.x2 = 10 and B.x1 =
        // 10, the test 10 < 10 fails.
        return A.x1 < B.x2 && B.x1 < A.x2 && A.y1 < B.y2 && B.y1 < A.y2;
    };
    // A drag asks at every step: the lists' memory serves again.
    thread_local std::vector<pixman_box32_t> Added, Dropped, Reaching;
    // Strips at the same index are compared pair by pair. Strips beyond the shorter list are added
    // or dropped whole: with 5 strips now and 3 before, indices 3 and 4 go to Added and nothing
    // goes to Dropped.
    const size_t Both = std::min(Borders.size(), BordersBefore.size());
    Added.assign(Borders.begin() + Both, Borders.end());
    Dropped.assign(BordersBefore.begin() + Both, BordersBefore.end());
    for (size_t I = 0; I < Both; ++I)
        if (!SameBox(Borders[I], BordersBefore[I])) {
            Added.push_back(Borders[I]);
            Dropped.push_back(BordersBefore[I]);
        }
    // Result is a reused region (FUncovered), so it must be emptied here rather than left as it
    // was.
    if (Added.empty()) {
        Result = TRegion();
        return;
    }
    // A resize moves every strip: the two lists' own regions serve.
    if (Added.size() == Borders.size() && Dropped.size() == BordersBefore.size())
        Result.SetDifference(BordersShape, BordersShapeBefore);
    else if (Dropped.empty())
        Result = TRegion(Added);
    else
        Result.SetDifference(TRegion(Added), TRegion(Dropped));
    // The difference can come out empty, for example when changed strips only moved within the
    // area they covered before.
    const std::span<const pixman_box32_t> Left = Result.Boxes();
    if (Left.empty())
        return;
    // Only the boxes reaching the extents of what is left can reach a part of it.
    const TRect Reach = Result.Extents();
    const pixman_box32_t Extents { Reach.Left, Reach.Top, Reach.Right, Reach.Bottom };
    Reaching.clear();
    // A child that stayed in place was already part of the old shape, so the pixels it covers are
    // not newly shown. Only children meeting some box of what is left are gathered, and the
    // extents test skips the per-box scan for the rest.
    for (const pixman_box32_t& C : Children)
        if (Overlap(C, Extents) &&
            std::any_of(Left.begin(), Left.end(), [&](const pixman_box32_t& B) { return Overlap(B, C); }))
            Reaching.push_back(C);
    if (!Reaching.empty())
        Result.Subtract(TRegion(Reaching));
}

// Area's boxes joined into columns: a box is drawn out down to the next
// box of the same sides when the rows between them lie outside Shape (no
// pixel there shows, so painting them changes nothing on the screen). The
// bands of a region cut a border strip at every row of children beside it,
// and the children moved by a drag leave a sliver each: each part repainted
// is a call that looks at the window and its children.
std::span<const pixman_box32_t> ColumnsOf(const TRegion& Area, const TRegion& Shape)
{
    // The returned span points into this thread_local list, so it stays valid only until the next
    // call on the same thread.
    thread_local std::vector<pixman_box32_t> Columns;
    Columns.clear();
    for (const pixman_box32_t& B : Area.Boxes()) {
        // Searches from the newest column back for one with the same sides that ends at or above
        // B's top, with no gap or a gap that Shape does not meet. Example: column x 0..10, y 0..5
        // and box x 0..10, y 8..12, with Shape missing rows 5..8, give one column y 0..12.
        auto Above = std::find_if(Columns.rbegin(), Columns.rend(), [&](const pixman_box32_t& C) {
            return C.x1 == B.x1 && C.x2 == B.x2 && C.y2 <= B.y1 &&
                (C.y2 == B.y1 || !Shape.Meets({ B.x1, C.y2, B.x2, B.y1 }));
        });
        if (Above != Columns.rend())
            Above->y2 = B.y2;
        else
            Columns.push_back(B);
    }
    return Columns;
}

}

// ---- TXWinForm ----

void TXWinForm::Create(TComponent* AOwner)
{
    // Every form starts in the shared font and listed on the task bar; SetShowTaskBar can turn the
    // listing off later.
    inherited::Create(AOwner);
    SetFont(SharedFonts(0));
    FShowTaskBar = true;
}

void TXWinForm::AfterConstruction()
{
    // InitForm runs only after all constructors have finished. The listener is registered with the
    // same method binding that BeforeDestruction unregisters; the two must match for the removal
    // to find it.
    inherited::AfterConstruction();
    InitForm();
    RegisterLanguageListener(TXAnyProcedure::Method<&TXWinForm::LanguageChanged>(this));
}

void TXWinForm::BeforeDestruction()
{
    UnregisterLanguageListener(TXAnyProcedure::Method<&TXWinForm::LanguageChanged>(this));
    DoneForm();
    // Unlisting here leaves the application no pointer to a form that is going away.
    ListOnTaskBar(this, false);
    inherited::BeforeDestruction();
}

// Names set at design time, and empty names, pass through unchanged. Any other name goes through
// MakeUniqueComponentName, so a second form asking for a taken name gets another one.
String AcceptedComponentName(TComponent* Component, const String& NewName)
{
    if (Designing(Component) || NewName.empty())
        return NewName;
    String Unique;
    MakeUniqueComponentName(Component, NewName, Unique);
    return Unique;
}

void TXWinForm::SetName(const String& NewName)
{
    inherited::SetName(AcceptedComponentName(this, NewName));
}

void ListOnTaskBar(TComponent* Form, bool Listed)
{
    TXQVApp* App = QVApp();
    if (!App)
        return;
    if (Listed)
        App->AddTaskBarForm(Form);
    else
        App->RemoveTaskBarForm(Form);
}

void RefreshTaskBarForms()
{
    if (TXQVApp* App = QVApp())
        App->TaskBarFormsChanged();
}

// The flag is kept even for a hidden form, and DoShow lists the form once it becomes visible.
void TXWinForm::SetShowTaskBar(bool Value)
{
    FShowTaskBar = Value;
    if (Designing(this))
        return;
    ListOnTaskBar(this, Value && Visible());
}

// The old dialog's free notification is removed before the pointer changes. The new dialog's
// notification lets Notification clear the pointer if that dialog is freed first.
void TXWinForm::SetOwningDialog(XEngine::TXGear* Dialog)
{
    if (FOwningDialog)
        FOwningDialog->RemoveFreeNotification(this);
    FOwningDialog = Dialog;
    if (Dialog)
        Dialog->FreeNotification(this);
}

void TXWinForm::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FOwningDialog)
        FOwningDialog = nullptr;
}

// FormShown may free the form, so the inherited DoShow runs only while the watch sees it alive.
// The task bar listing comes first, so it is done even when FormShown frees the form.
void TXWinForm::DoShow()
{
    if (!Designing(this) && FShowTaskBar)
        ListOnTaskBar(this, true);
    TLifeWatch Watch(LifeMark());
    FormShown();
    if (!Watch.Freed())
        inherited::DoShow();
}

// The form is unlisted only after the inherited hide, and only if neither FormHidden nor the
// inherited hide freed it.
void TXWinForm::DoHide()
{
    TLifeWatch Watch(LifeMark());
    FormHidden();
    if (Watch.Freed())
        return;
    inherited::DoHide();
    if (!Watch.Freed() && !Designing(this))
        ListOnTaskBar(this, false);
}

void TXWinForm::Resize()
{
    TLifeWatch Watch(LifeMark());
    FormResized();
    if (!Watch.Freed())
        inherited::Resize();
}

void TXWinForm::CMShowingChanged(TMessage& Message)
{
    // An anchor point with either coordinate at 0 counts as unset. For a right-anchored form with
    // anchor X 800 and width 300, Left becomes 500, so the right edge sits on the anchor.
    if (Showing() && Position() == poDesigned && FAnchorPoint.X != 0 && FAnchorPoint.Y != 0) {
        if (Anchors().Contains(akRight))
            SetLeft(FAnchorPoint.X - Width());
        if (Anchors().Contains(akBottom))
            SetTop(FAnchorPoint.Y - Height());
    }
    if (TXQVApp* App = QVApp())
        App->TaskBarFormsChanged();
    X_INHERITED_MESSAGE(Message);
}

// Returns 0 when there is no screen, no window handle yet, or no monitor found.
Integer TXWinForm::MonitorIndex()
{
    if (!Screen || !HandleAllocated())
        return 0;
    TMonitor* M = Screen->MonitorFromWindow(Handle());
    return M ? M->MonitorNum() : 0;
}

void TXWinForm::WMSysCommand(TMessage& Message)
{
    TLifeWatch Watch(LifeMark());
    bool Handled = false;
    // The low four bits of a system command's wParam are used by the system itself, so they are
    // masked off before the command is compared.
    switch (Message.WParam & 0xFFF0) {
    case SC_MINIMIZE:
        if (OnSysMinimize)
            OnSysMinimize(this, Handled);
        break;
    case SC_MAXIMIZE:
        if (OnSysMaximize)
            OnSysMaximize(this, Handled);
        break;
    // OnSysClose may free the form, so the watch is checked before FOwningDialog is touched.
    case SC_CLOSE:
        if (OnSysClose)
            OnSysClose(this, Handled);
        if (Watch.Freed())
            return;
        // A dialog that cannot keep what it holds stays open.
        if (auto* Dialog = DynamicCast<TXCustomWinDialog>(FOwningDialog);
            Dialog && !Handled && !Dialog->CloseAllowed(2)) {
            if (Watch.Freed())
                return;
            Handled = true;
            break;
        }
        if (Watch.Freed())
            return;
        // The dialog closes itself with "2" whether or not the handler
        // kept the form.
        if (FOwningDialog)
            FOwningDialog->PostIntCommand(this, MonitorIndex(), xhtCustom, u"", XCMD_CLOSEDIALOG, u"2");
        break;
    }
    // The system's own handling runs only when no handler took the command and the form still
    // exists.
    if (!Watch.Freed() && !Handled)
        X_INHERITED_MESSAGE(Message);
}

// ---- form skin data ----

void TXCustomFormSkinData::Create(TComponent* AOwner)
{
    // The skin data owns these four objects; the read-only published entries expose them.
    inherited::Create(AOwner);
    FAlphaColor = MakeOwned<TXFormColorData>();
    FColor = MakeOwned<TXFormColorData>();
    FCaptionColor = MakeOwned<TXActiveColorData>();
    FBorder = MakeOwned<TXBorders>();
}

void TXCustomFormSkinData::Loaded()
{
    inherited::Loaded();
    if (Designing(this))
        return;
    // Border sizes are scaled once after loading. At design time they stay as stored, so the
    // stored values are what gets saved.
    FBorder->ScaleToScreenDpi();
}

// Shrinks the rectangle by the four border widths and keeps its size from going negative. Example:
// a rectangle 0..100 wide with left and right borders of 60 gives Left 60 and Right 40, and Right
// is raised to 60, a width of 0.
void TXCustomFormSkinData::AdjustClientRect(TControl* Control, TRect& Rect)
{
    Rect = { Rect.Left + FBorder->Left(), Rect.Top + FBorder->Top(), Rect.Right - FBorder->Right(),
        Rect.Bottom - FBorder->Bottom() };
    Rect.Right = std::max(Rect.Right, Rect.Left);
    Rect.Bottom = std::max(Rect.Bottom, Rect.Top);
}

void TXCustomFormSkinData::PaintNonClient(TCustomForm* Form, TCanvas* Canvas)
{
    auto* F = DynamicCast<TXForm>(Form);
    // A form that is not a TXForm has no active flag and is painted in the inactive color.
    Canvas->Brush()->SetColor(FColor->Colors(F && F->ActiveFlag()));
    Canvas->FillRect({ 0, 0, Form->Width(), Form->Height() });
}

// Only sizeable forms get sizing edges, and the corners are tested before the sides. Example: with
// a frame width of 4, a point at (2, 2) is HTTOPLEFT. Below the sizing edges, the skin's top
// border acts as the caption for dragging.
Integer TXCustomFormSkinData::HitTestNonClient(TCustomForm* Form, TPoint Point)
{
    auto* F = DynamicCast<TXForm>(Form);
    const TFormBorderStyle Style = F ? F->Style()->BorderStyle() : Form->BorderStyle();
    if (Style != bsSizeable)
        return HTCLIENT;
    const Integer Fx = GetSystemMetrics(SM_CXFRAME);
    const Integer Fy = GetSystemMetrics(SM_CYFRAME);
    const Integer X = Point.X, Y = Point.Y;
    const bool NearTop = Y < Fy;
    const bool NearBottom = Form->Height() - Y < Fy;
    if (X < Fx || Form->Width() - X < Fx) {
        const bool Left = X < Fx;
        if (NearTop)
            return Left ? HTTOPLEFT : HTTOPRIGHT;
        if (NearBottom)
            return Left ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
        return Left ? HTLEFT : HTRIGHT;
    }
    if (NearTop)
        return HTTOP;
    if (NearBottom)
        return HTBOTTOM;
    if (Y < FBorder->Top())
        return HTCAPTION;
    return HTCLIENT;
}

// ---- TXFormStyle ----

void TXFormStyle::SetDefaults()
{
    inherited::SetDefaults();
    FSkinDataName = u"Form";
    FSkinStyle.clear();
    FBorderStyle = bsSizeable;
    FPosition = poDesigned;
    FDefaultMonitor = dmActiveForm;
    FShowTaskBar = true;
    // The skin comes from an empty style name, the same lookup SetSkinStyle does for whatever name
    // it is given.
    FSkin = AppSkin();
}

TXForm* TXFormStyle::TargetForm() const
{
    // A style whose target is not a form finds its form by scanning the screen's forms for one
    // whose owning dialog is the target. It returns null when no such form exists yet.
    if (auto* Form = DynamicCast<TXForm>(FTarget))
        return Form;
    // A dialog target: the TXForm it shows, once it has one. Dialogs keep
    // their form as the owner of the form's owning-dialog link.
    if (Screen)
        for (Integer I = 0; I < Screen->FormCount(); ++I)
            if (auto* Form = DynamicCast<TXForm>(Screen->Forms(I)))
                if (FTarget && static_cast<TComponent*>(Form->OwningDialog()) == FTarget)
                    return Form;
    return nullptr;
}

void TXFormStyle::SetSkinData(TXCustomFormSkinData* Value)
{
    // The value is stored here even when it is forwarded, so this style reports the data it was
    // given.
    FSkinData = Value;
    TXForm* Form = TargetForm();
    if (!Form)
        return;
    // A form that uses another style object gets the change through that object, whose own setter
    // then applies it to the form.
    if (Form->Style() != this) {
        Form->Style()->SetSkinData(Value);
        return;
    }
    ApplySkinData(Form);
}

void TXFormStyle::SetSkinDataName(const String& Value)
{
    // Equal values return early, so repeated assignment does not resolve the skin again.
    if (Value == FSkinDataName)
        return;
    FSkinDataName = Value;
    if (TXForm* Form = TargetForm()) {
        if (Form->Style() != this)
            Form->Style()->SetSkinDataName(Value);
        else
            Form->ResolveSkin();
    }
}

void TXFormStyle::SetSkinStyle(const String& Value)
{
    if (Value == FSkinStyle)
        return;
    FSkinStyle = Value;
    FSkin = FindSkin(Value);
    if (TXForm* Form = TargetForm()) {
        if (Form->Style() != this)
            Form->Style()->SetSkinStyle(Value);
        else
            Form->ResolveSkin();
    }
}

void TXFormStyle::SetBorderStyle(TFormBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    if (TXForm* Form = TargetForm()) {
        // With skin data that paints the frame itself (any paint type other than ptWindows), the
        // form is made borderless, while the style keeps the requested border style.
        if (Form->Style() != this)
            Form->Style()->SetBorderStyle(Value);
        else
            Form->SetBorderStyle(FSkinData && FSkinData->PaintType() != ptWindows ? bsNone : Value);
    }
}

void TXFormStyle::SetPosition(TPosition Value)
{
    if (Value == FPosition)
        return;
    FPosition = Value;
    if (TXForm* Form = TargetForm()) {
        if (Form->Style() != this)
            Form->Style()->SetPosition(Value);
        else {
            // The companion window follows the form's position and default monitor, so both open
            // in the same place.
            Form->SetPosition(Value);
            if (Form->Companion())
                Form->Companion()->SetPosition(Value);
        }
    }
}

void TXFormStyle::SetDefaultMonitor(TDefaultMonitor Value)
{
    if (Value == FDefaultMonitor)
        return;
    FDefaultMonitor = Value;
    if (TXForm* Form = TargetForm()) {
        if (Form->Style() != this)
            Form->Style()->SetDefaultMonitor(Value);
        else {
            Form->SetDefaultMonitor(Value);
            if (Form->Companion())
                Form->Companion()->SetDefaultMonitor(Value);
        }
    }
}

void TXFormStyle::SetoptShowTaskBar(bool Value)
{
    if (Value == FShowTaskBar)
        return;
    FShowTaskBar = Value;
    if (TXForm* Form = TargetForm()) {
        if (Form->Style() != this)
            Form->Style()->SetoptShowTaskBar(Value);
        else
            Form->SetShowTaskBar(Value);
    }
}

bool TXFormStyle::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFormStyle>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    // Each setter forwards or applies as usual. The skin data name is set after the skin data, so
    // a name that resolves to other data replaces the data just copied. The caption frame class
    // and the skin are copied without applying them.
    SetBorderStyle(Other->FBorderStyle);
    SetPosition(Other->FPosition);
    SetDefaultMonitor(Other->FDefaultMonitor);
    SetoptShowTaskBar(Other->FShowTaskBar);
    FCaptionFrameClass = Other->FCaptionFrameClass;
    FSkin = Other->FSkin;
    SetSkinData(Other->FSkinData);
    SetSkinDataName(Other->FSkinDataName);
    SetSkinStyle(Other->FSkinStyle);
    return true;
}

void TXFormStyle::AssignTo(TPersistent* Dest)
{
    auto* Form = DynamicCast<TXWinForm>(Dest);
    if (!Form) {
        inherited::AssignTo(Dest);
        return;
    }
    // Pushes the style's settings onto any TXWinForm, including one that has no style object of
    // its own.
    Form->SetBorderStyle(FBorderStyle);
    Form->SetPosition(FPosition);
    Form->SetDefaultMonitor(FDefaultMonitor);
    Form->SetShowTaskBar(FShowTaskBar);
}

void TXFormStyle::ApplySkinData(TXForm* Form)
{
    FSkin = FindSkin(FSkinStyle);
    // The form, not the style, receives the free notification, so TXForm::Notification can clear
    // the data when it is freed.
    if (FSkinData)
        FSkinData->FreeNotification(Form);
    if (IsDestroying(Form))
        return;
    Form->ApplySkin();
    Form->Invalidate();
}

// ---- TXAlphaForm ----

void TXAlphaForm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetText(u"");
    SetPosition(poDesigned);
    SetBorderStyle(bsNone);
    SetColor(clBlack);
    SetShowTaskBar(false);
    SetAlphaBlend(true);
    // A black window at alpha 128 out of 255 shows as a half-dark backdrop. UpdateCompanion later
    // sets the skin's own color and alpha.
    SetAlphaBlendValue(128);
}

void TXAlphaForm::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // Layered so it can be translucent, never activated, and kept off the task bar and the window
    // switcher.
    Params.ExStyle |= WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
    Params.ExStyle &= ~WS_EX_APPWINDOW;
}

void TXAlphaForm::CMMouseLeave(TMessage& Message)
{
    TLifeWatch Watch(LifeMark());
    X_INHERITED_MESSAGE(Message);
    if (!Watch.Freed())
        Fire(OnMouseLeave);
}

void TXAlphaForm::WMMouseActivate(TMessage& Message)
{
    // A press on the backdrop does not take activation away from the form.
    Message.Result = MA_NOACTIVATE;
}

// ---- TXForm ----

void TXForm::Create(TComponent* AOwner)
{
    // The style exists before the base Create runs, so anything that runs during that Create finds
    // it.
    FStyle = MakeOwned<TXFormStyle>();
    FStyle->SetTarget(this);
    inherited::Create(AOwner);
    // Blending is switched on at full opacity, so UpdateCompanion can lower the form's alpha later
    // without turning blending on.
    SetAlphaBlend(true);
    SetAlphaBlendValue(255);
}

TXForm::~TXForm()
{
    // The caption frame and the companion go while the form is still one:
    // their notifications find it whole.
    DestroyComponents();
}

void TXWinForm::Loaded()
{
    inherited::Loaded();
    // A form read from a resource keeps the framework's font, not the stored one.
    SetFont(SharedFonts(0));
}

void TXForm::Loaded()
{
    inherited::Loaded();
    // Border style, position and monitor stored with the form are copied into the style, so the
    // style matches what was loaded.
    FStyle->SetBorderStyle(BorderStyle());
    FStyle->SetPosition(Position());
    FStyle->SetDefaultMonitor(DefaultMonitor());
    FStyle->Assign(FStyle.get());
}

// The skin always follows the style name. Skin data changes only when a name is set and data of
// that name is found; otherwise the current data stays.
void TXForm::ResolveSkin()
{
    FStyle->SetSkin(FindSkin(FStyle->SkinStyle()));
    if (FStyle->SkinDataName().empty())
        return;
    if (auto* Data = DynamicCast<TXCustomFormSkinData>(
            FindFormSkinData(this, FStyle->SkinDataName(), TXCustomFormSkinData::StaticClass())))
        FStyle->SetSkinData(Data);
}

void TXForm::CreateCaptionFrame()
{
    // The pointer is cleared before Free, so the Notification raised by the freeing finds nothing
    // to clear.
    if (FCaptionFrame) {
        TXCaptionFrame* Old = FCaptionFrame;
        FCaptionFrame = nullptr;
        Old->Free();
    }
    // A class set on the style wins over the skin's class name. The caption label is shown
    // whenever skin data exists, and also when the class came from the skin. Without a class, or
    // with one that is not a caption frame, the form has no caption frame.
    TClass Class = FStyle->CaptionFrameClass();
    bool LabelShown = SkinData() != nullptr;
    if (!Class && SkinData() && !SkinData()->CaptionClassName().empty()) {
        Class = GetClass(SkinData()->CaptionClassName());
        LabelShown = true;
    }
    if (!Class || !Class->InheritsFrom(TXCaptionFrame::StaticClass()))
        return;
    FCaptionFrame = static_cast<TXCaptionFrame*>(TXCommandFrame::CreateScaled(Class, this, true));
    FCaptionFrame->FreeNotification(this);
    FCaptionFrame->SetParent(this);
    SetCaptionHidden(FCaptionFrame, !LabelShown);
}

void TXForm::ApplySkin()
{
    // A window handle is needed for the SetWindowPos and SetWindowRgn calls below.
    HandleNeeded();
    const Integer W = ClientWidth();
    const Integer H = ClientHeight();
    const Integer OldCaption = FCaptionFrame ? FCaptionFrame->Height() : 0;
    TXCustomFormSkinData* Data = SkinData();
    if (Data) {
        SetBorderStyle(bsNone);
        // Other skin data may have other borders: the frame is asked again.
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
            SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        CreateCaptionFrame();
        const Integer NewCaption = FCaptionFrame ? FCaptionFrame->Height() : 0;
        // The client area grows or shrinks by the change in caption height, so the content keeps
        // its room. Example: client 400 x 300, old caption 0, new caption 24 gives 400 x 324.
        SetClientSize(W, H + NewCaption - OldCaption);
        SetColor(Data->Color()->Colors(FActiveFlag));
        UpdateCompanion();
        UpdateWindowRegion();
    } else {
        if (FStyle->CaptionFrameClass())
            CreateCaptionFrame();
        else if (FCaptionFrame) {
            TXCaptionFrame* Old = FCaptionFrame;
            FCaptionFrame = nullptr;
            Old->Free();
        }
        DropCompanion();
        // Without skin data, the region and all the state it reuses are reset, so the next skinned
        // UpdateWindowRegion starts from nothing.
        SetColor(clBtnFace);
        // Passing a null region removes the window's shape.
        SetWindowRgn(Handle(), nullptr, true);
        FShapeBoxes.clear();
        FSpareBoxes.clear();
        FShape = TRegion();
        FNextShape = TRegion();
        FUncovered = TRegion();
        FStillChildrenShape = TRegion();
        FMovingChildren.clear();
        FBordersShape = TRegion();
        FShapeBorders = 0;
        FChildrenShape = TRegion();
        SetBorderStyle(FStyle->BorderStyle());
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
            SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        const Integer NewCaption = FCaptionFrame ? FCaptionFrame->Height() : 0;
        SetClientSize(W, H + NewCaption - OldCaption);
        SetAlphaBlendValue(255);
    }
    BroadcastSkinChanged(this);
}

void TXForm::PlaceCompanion()
{
    if (FCompanion)
        FCompanion->SetBoundsRect(BoundsRect());
}

void TXForm::KeepCompanionBelow()
{
    // Shown or raised, the companion would take the presses on the form's
    // own pixels: it lies directly beneath the form, whatever came between.
    if (FCompanion && FCompanion->HandleAllocated() && HandleAllocated())
        SetWindowPos(FCompanion->Handle(), Handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TXForm::ShowCompanion()
{
    // Beside a minimized form the backdrop would stand alone on the
    // desktop, a dark patch that takes the presses meant for what is below.
    if (!FCompanion || !Visible())
        return;
    // A form without a handle yet counts as not minimized.
    const bool Shown = !HandleAllocated() || !IsIconic(Handle());
    FCompanion->SetVisible(Shown);
    if (Shown) {
        PlaceCompanion();
        KeepCompanionBelow();
    }
}

void TXForm::UpdateCompanion()
{
    TXCustomFormSkinData* Data = SkinData();
    if (!Data || !Data->AlphaStyle())
        return;
    // The companion is owned by the form and made only once. Its free notification lets
    // Notification clear the pointer.
    if (!FCompanion) {
        FCompanion = New<TXAlphaForm>(this);
        FCompanion->FreeNotification(this);
        // Activating the backdrop raises the form instead, and the form's repositioning then puts
        // the companion back beneath it.
        FCompanion->OnActivate = [this](TObject*) {
            if (!HandleAllocated())
                return;
            // The form's WM_WINDOWPOSCHANGED puts the companion back beneath it.
            SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        };
    }
    FCompanion->SetColor(Data->AlphaColor()->Colors(FActiveFlag));
    FCompanion->SetAlphaBlendValue(Data->AlphaColor()->Alpha());
    FCompanion->SetPosition(Position());
    FCompanion->SetDefaultMonitor(DefaultMonitor());
    // FormResized places the companion and cuts the region before the companion is shown.
    FormResized();
    ShowCompanion();
    SetAlphaBlendValue(Data->Color()->Alpha());
}

void TXForm::DropCompanion()
{
    if (!FCompanion)
        return;
    // The pointer is cleared before Release, so no code reaches the companion through the form
    // after this.
    TXAlphaForm* Old = FCompanion;
    FCompanion = nullptr;
    Old->Release();
}

void TXForm::UpdateWindowRegion()
{
    TXCustomFormSkinData* Data = SkinData();
    // Only alpha-styled skins cut a region, and only once a handle exists.
    if (!Data || !Data->AlphaStyle() || !HandleAllocated())
        return;
    // The border strips and the children's boxes, made one region at once,
    // gathered in the list the step before last used (a drag cuts the
    // region at every step: no list is made anew once both have grown).
    const TXBorders* B = Data->Border();
    // The box list from the step before last is reused; clearing it keeps its capacity.
    std::vector<pixman_box32_t> Boxes = std::move(FSpareBoxes);
    Boxes.clear();
    B->AppendBordersBoxes(Width(), Height(), Boxes);
    const size_t Borders = Boxes.size();
    // Border strips come first and children after, offset by the left and top border so they sit
    // in window coordinates as the strips do; Borders marks where the children begin.
    AppendControlsBoxes(this, true, TPoint { B->Left(), B->Top() }, Boxes);
    const std::span<const pixman_box32_t> Children = std::span(Boxes).subspan(Borders);
    // Clamped so that a history emptied by ApplySkin, where FShapeBorders is 0, never splits the
    // old list past its end.
    const size_t BordersBefore = std::min(FShapeBorders, FShapeBoxes.size());
    const bool ChildrenMoved = !SameBoxes(Children, std::span(FShapeBoxes).subspan(BordersBefore));
    if (ChildrenMoved)
        RemakeChildrenShape(Children, std::span(FShapeBoxes).subspan(BordersBefore));
    // The new region is made in the memory of the one before last.
    TRegion BordersShape(std::span<const pixman_box32_t>(Boxes).first(Borders));
    FNextShape.SetUnion(BordersShape, FChildrenShape);
    // Only what the new shape shows and the old one hid must paint: what
    // it hides needs nothing, the rest keeps its pixels (a resize
    // invalidates what it changes itself). A window without a shape showed
    // everything. When only the border strips moved, their own boxes tell;
    // else the old shape is taken from the new one.
    if (!HasWindowShape(Handle()))
        FUncovered = TRegion();
    else if (ChildrenMoved)
        FUncovered.SetDifference(FNextShape, FShape);
    else
        NewlyCovered(std::span(Boxes).first(Borders), std::span(FShapeBoxes).first(BordersBefore), Children,
            BordersShape, FBordersShape, FUncovered);
    // The false argument asks for no redraw here; InvalidateWindowArea below repaints only what
    // the new shape uncovered.
    SetWindowRgn(Handle(), FNextShape, false);
    // The three lists rotate: the old shape's boxes become the spare, and FShape swaps with
    // FNextShape, so the next call builds into the memory used two steps back.
    FSpareBoxes = std::move(FShapeBoxes);
    FShapeBoxes = std::move(Boxes);
    FShapeBorders = Borders;
    FBordersShape = std::move(BordersShape);
    std::swap(FShape, FNextShape);
    InvalidateWindowArea(FUncovered, FShape);
}

void TXForm::RemakeChildrenShape(std::span<const pixman_box32_t> Children, std::span<const pixman_box32_t> Before)
{
    // A drag of the border moves no child: the children's region is made
    // again only when their boxes changed. Children anchored to a moving
    // edge change at every step, and the same ones: the region of the
    // others is kept apart, and only the moved ones' boxes are made a
    // region and united with it.
    thread_local std::vector<size_t> Changed;
    thread_local std::vector<pixman_box32_t> Parts;
    Changed.clear();
    // Changes are listed only when the number of children is the same as before; a child added or
    // removed leaves the list empty and forces a full rebuild.
    if (Children.size() == Before.size())
        for (size_t I = 0; I < Children.size(); ++I)
            if (!SameBox(Children[I], Before[I]))
                Changed.push_back(I);
    // Children come or gone, or many changed: all made again at once.
    if (Changed.empty() || Changed.size() * 4 > Children.size()) {
        FChildrenShape = TRegion(Children);
        FMovingChildren.clear();
        FStillChildrenShape = TRegion();
        return;
    }
    // When the same children moved as on the last step, the region of the still ones is kept from
    // then.
    if (Changed != FMovingChildren) {
        Parts.clear();
        // Changed is in ascending index order, so one pass with two indices skips the moved
        // children.
        for (size_t I = 0, J = 0; I < Children.size(); ++I)
            if (J < Changed.size() && Changed[J] == I)
                ++J;
            else
                Parts.push_back(Children[I]);
        FStillChildrenShape = TRegion(Parts);
        FMovingChildren = Changed;
    }
    Parts.clear();
    for (size_t I : Changed)
        Parts.push_back(Children[I]);
    FChildrenShape.SetUnion(FStillChildrenShape, TRegion(Parts));
}

// Area and Shape are in window coordinates, since they were cut from the whole window.
void TXForm::InvalidateWindowArea(const TRegion& Area, const TRegion& Shape)
{
    if (Area.IsEmpty())
        return;
    // The area is in window coordinates, RedrawWindow's in the client's.
    RECT Window {};
    POINT Client { 0, 0 };
    if (!GetWindowRect(Handle(), &Window) || !::ClientToScreen(Handle(), &Client))
        return;
    // The offset from the window's corner to the client's. Example: window left 100 and client
    // left 108 on screen give Dx 8, so a box at window x 0 becomes client x -8, inside the frame.
    const LONG Dx = Client.x - Window.left, Dy = Client.y - Window.top;
    // The children hear of a part only where one of them lies: asked to,
    // RedrawWindow looks at every child for each part, and a drag uncovers
    // the border strips, away from them all. A child's windows lie within
    // its bounds.
    TRect Children { 0, 0, 0, 0 };
    // Children holds the union of all child bounds; with no children it stays empty.
    if (const Integer Count = ControlCount(); Count > 0) {
        Children = Controls(0)->BoundsRect();
        for (Integer I = 1; I < Count; ++I) {
            const TRect C = Controls(I)->BoundsRect();
            Children.Left = std::min(Children.Left, C.Left);
            Children.Top = std::min(Children.Top, C.Top);
            Children.Right = std::max(Children.Right, C.Right);
            Children.Bottom = std::max(Children.Bottom, C.Bottom);
        }
    }
    for (const pixman_box32_t& B : ColumnsOf(Area, Shape)) {
        const RECT R { B.x1 - Dx, B.y1 - Dy, B.x2 - Dx, B.y2 - Dy };
        const bool Reaches =
            R.left < Children.Right && Children.Left < R.right && R.top < Children.Bottom && Children.Top < R.bottom;
        // RDW_FRAME repaints the parts of the frame that fall inside R as well. Children are
        // repainted only for parts that meet their union.
        RedrawWindow(Handle(), &R, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | (Reaches ? RDW_ALLCHILDREN : 0));
    }
}

void TXForm::FormMoved()
{
    PlaceCompanion();
    Fire(OnMove);
}

void TXForm::FormResized()
{
    PlaceCompanion();
    // During SetBounds the region is left alone, and SetBounds cuts it once at the end.
    if (Visible() && !FSettingBounds)
        UpdateWindowRegion();
}

void TXForm::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight)
{
    // Computed before the base call, with negative sizes counted as 0 as the window stores them.
    const bool Sized = std::max(AWidth, 0) != Width() || std::max(AHeight, 0) != Height();
    // Nested calls made during alignment see the flag already set; only the outermost call clears
    // it and cuts the region.
    const bool Outer = !FSettingBounds;
    FSettingBounds = true;
    TLifeWatch Watch(LifeMark());
    {
        // An error raised through the children's alignment must not leave
        // the form believing it is still being sized: it would never cut
        // its region again.
        struct TSettingEnds {
            TXForm* Form;
            const TLifeWatch& Watch;
            bool Outer;
            ~TSettingEnds()
            {
                if (Outer && !Watch.Freed())
                    Form->FSettingBounds = false;
            }
        } Ends { this, Watch, Outer };
        inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
    }
    if (Watch.Freed())
        return;
    // A move alone does not change the shape, so only a size change cuts the region.
    if (Outer && Sized && Visible())
        UpdateWindowRegion();
}

void TXForm::Activate()
{
    // FormActivated and FormDeactivated may free the form, so the inherited call runs only while
    // it lives.
    TLifeWatch Watch(LifeMark());
    FormActivated();
    if (!Watch.Freed())
        inherited::Activate();
}

void TXForm::Deactivate()
{
    TLifeWatch Watch(LifeMark());
    FormDeactivated();
    if (!Watch.Freed())
        inherited::Deactivate();
}

void TXForm::DoShow()
{
    // The shape is cut before the form shows, so the first paint already has it.
    UpdateWindowRegion();
    TLifeWatch Watch(LifeMark());
    inherited::DoShow();
    if (Watch.Freed())
        return;
    if (!Designing(this))
        if (TXQVApp* App = QVApp())
            App->TaskBarFormsChanged();
    // Shown last, so the companion lies beneath a form that is already visible.
    ShowCompanion();
}

void TXForm::DoHide()
{
    // The backdrop is hidden before the form hides, so it never stands alone on the desktop.
    if (FCompanion)
        FCompanion->SetVisible(false);
    inherited::DoHide();
}

void TXForm::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FCompanion)
        FCompanion = nullptr;
    if (AComponent == FCaptionFrame)
        FCaptionFrame = nullptr;
    // When the skin data goes, the style drops it and the form and its controls are told the skin
    // changed, unless the form itself is being destroyed.
    if (FStyle && AComponent == FStyle->SkinData()) {
        FStyle->SkinDataFreed();
        if (!IsDestroying(this))
            BroadcastSkinChanged(this);
    }
}

void TXForm::WMNCHitTest(TMessage& Message)
{
    // At design time the window keeps its standard hit testing.
    if (SkinData() && !Designing(this))
        TXSkinData::NCHitTest(SkinData(), this, Message);
    else
        X_INHERITED_MESSAGE(Message);
}

void TXForm::WMNCCalcSize(TMessage& Message)
{
    // The inherited handler runs first, and the skin's borders are then taken from the client
    // rectangle it produced.
    X_INHERITED_MESSAGE(Message);
    TXCustomFormSkinData* Data = SkinData();
    if (!Data || !Message.LParam)
        return;
    // With a nonzero wParam, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the new
    // client area; otherwise it points to a plain RECT.
    RECT* R = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                             : reinterpret_cast<RECT*>(Message.LParam);
    TRect Client { R->left, R->top, R->right, R->bottom };
    Data->AdjustClientRect(this, Client);
    *R = { Client.Left, Client.Top, Client.Right, Client.Bottom };
}

void TXForm::WMNCPaint(TMessage& Message)
{
    TXCustomFormSkinData* Data = SkinData();
    if (Data && Data->PaintType() != ptWindows)
        TXSkinData::NCPaint(Data, this);
    else
        X_INHERITED_MESSAGE(Message);
}

void TXForm::WMNCActivate(TMessage& Message)
{
    // Set first, so the painting and colors below use the new state.
    FActiveFlag = Message.WParam != 0;
    if (TXCustomFormSkinData* Data = SkinData()) {
        // The frame is repainted at once in its active or inactive colors.
        Perform(WM_NCPAINT);
        SetColor(Data->Color()->Colors(FActiveFlag));
        if (FCompanion)
            FCompanion->SetColor(Data->AlphaColor()->Colors(FActiveFlag));
        TLifeWatch Watch(LifeMark());
        // Controls may free the form, and then the inherited message is not passed on.
        NotifyControls(XM_FORMACTIVECHANGED);
        if (Watch.Freed())
            return;
    }
    X_INHERITED_MESSAGE(Message);
}

void TXForm::WMActivate(TMessage& Message)
{
    // lParam names the other window in the activation change; when that window is the companion,
    // its order is left as it is.
    if (LOWORD(Message.WParam) != WA_INACTIVE && FCompanion && FCompanion->HandleAllocated() &&
        HWND(Message.LParam) != FCompanion->Handle())
        KeepCompanionBelow();
    X_INHERITED_MESSAGE(Message);
}

void TXForm::WMWindowPosChanged(TMessage& Message)
{
    TLifeWatch Watch(LifeMark());
    X_INHERITED_MESSAGE(Message);
    if (Watch.Freed())
        return;
    const auto* Pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
    // A move places the companion and fires OnMove.
    if (Pos && !(Pos->flags & SWP_NOMOVE))
        FormMoved();
    // Raised or lowered, the form takes its companion along.
    if (Pos && !(Pos->flags & SWP_NOZORDER))
        KeepCompanionBelow();
}

void TXForm::WMSize(TMessage& Message)
{
    TLifeWatch Watch(LifeMark());
    X_INHERITED_MESSAGE(Message);
    // Minimizing or restoring arrives as a size change, and ShowCompanion hides or shows the
    // backdrop to match.
    if (!Watch.Freed())
        ShowCompanion();
}

void TXForm::CMTextChanged(TMessage& Message)
{
    TLifeWatch Watch(LifeMark());
    X_INHERITED_MESSAGE(Message);
    // Controls hear of a new caption only after the inherited handler has stored it.
    if (!Watch.Freed())
        NotifyControls(XM_FORMCAPTIONCHANGED);
}

void TXForm::CMControlChange(TMessage& Message)
{
    X_INHERITED_MESSAGE(Message);
    auto* Control = reinterpret_cast<TControl*>(Message.WParam);
    // A control placed after the skin was applied takes it now.
    if (!Message.LParam || !Control || IsDestroying(this) || IsDestroying(Control))
        return;
    // A frame passes the change on to everything it holds; any other control gets the single
    // message.
    if (auto* Frame = DynamicCast<TCustomFrame>(Control))
        BroadcastSkinChanged(Frame);
    else
        Control->Perform(XM_SKINCHANGED);
}

bool TXForm::CloseOnEscape()
{
    // Escape first presses the caption frame's close box when that frame is shown, and falls back
    // to the inherited handling otherwise.
    if (FCaptionFrame && FCaptionFrame->Visible() && FCaptionFrame->PressCloseBox())
        return true;
    return inherited::CloseOnEscape();
}

// ---- TXPopForm ----

void TXPopForm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Both the form and its style are set, since TXForm::Loaded copies the form's values into the
    // style. The skin data is looked up as "PopForm".
    SetBorderStyle(bsNone);
    SetPosition(poDesigned);
    SetShowTaskBar(false);
    SetDefaultMonitor(dmDesktop);
    Style()->SetBorderStyle(bsNone);
    Style()->SetPosition(poDesigned);
    Style()->SetDefaultMonitor(dmDesktop);
    Style()->SetoptShowTaskBar(false);
    Style()->SetSkinDataName(u"PopForm");
}

void TXPopForm::UpdateCompanion()
{
    inherited::UpdateCompanion();
    // Leaving the backdrop is checked the same way as leaving the form.
    if (Companion())
        Companion()->OnMouseLeave = [this](TObject* Sender) { LeaveCheck(Sender); };
}

void TXPopForm::CMMouseLeave(TMessage& Message)
{
    TLifeWatch Watch(LifeMark());
    X_INHERITED_MESSAGE(Message);
    if (!Watch.Freed())
        LeaveCheck(this);
}

void TXPopForm::LeaveCheck(TObject* Sender)
{
    POINT P {};
    GetCursorPos(&P);
    const TRect R = BoundsRect();
    // The check uses the cursor, not the window left, so moving onto a child or onto the backdrop,
    // which has the same bounds, does not hide the form. Right and Bottom are exclusive: a form at
    // 0..200 hides when x reaches 200.
    if (P.x < R.Left || P.x >= R.Right || P.y < R.Top || P.y >= R.Bottom)
        Hide();
}

// ---- geometry ----

TRect VirtualDesktopRect()
{
    TRect Area;
    if (!Screen)
        return Area;
    // The union of all monitor bounds. Without a screen the result is a default TRect.
    for (Integer I = 0; I < Screen->MonitorCount(); ++I) {
        const TRect B = Screen->Monitors(I)->BoundsRect();
        Area = I == 0 ? B
                      : TRect { std::min(Area.Left, B.Left), std::min(Area.Top, B.Top), std::max(Area.Right, B.Right),
                            std::max(Area.Bottom, B.Bottom) };
    }
    return Area;
}

namespace {

TMonitor* FormMonitor(TCustomForm* Form)
{
    // Before a handle exists, the monitor is found from the centre of the bounds: bounds
    // 100,100,500,400 give the point 300,250.
    if (Form->HandleAllocated())
        return Screen->MonitorFromWindow(Form->Handle());
    const TRect R = Form->BoundsRect();
    return Screen->MonitorFromPoint({ R.Left + R.Width() / 2, R.Top + R.Height() / 2 });
}

}

void KeepFormOnMonitor(TCustomForm* Form, TMonitor* Monitor)
{
    if (!Form || !Screen)
        return;
    if (!Monitor)
        Monitor = FormMonitor(Form);
    if (!Monitor)
        return;
    const TRect Work = Monitor->WorkareaRect();
    // In 64 bits: a stored place may lie anywhere an Integer reaches.
    Int64 Left = Form->Left(), Top = Form->Top();
    const Int64 W = Form->Width(), H = Form->Height();
    // The right and bottom edges are fixed first and the left and top last, so a form larger than
    // the work area keeps its top-left corner inside. Example: work area 0..1920, width 2000, Left
    // 100 gives -80, then 0.
    if (Left + W > Work.Right)
        Left = Work.Right - W;
    if (Left < Work.Left)
        Left = Work.Left;
    if (Top + H > Work.Bottom)
        Top = Work.Bottom - H;
    if (Top < Work.Top)
        Top = Work.Top;
    // The results are back within the work area's Integer range, so the casts keep their values.
    Form->SetBounds(Integer(Left), Integer(Top), Form->Width(), Form->Height());
}

// ---- TXWindowScreenState ----

void TXWindowScreenState::Clear()
{
    inherited::Clear();
    // By default size and position are both stored, and a state that no longer fits is centred.
    StoreSize = true;
    StorePosition = true;
    FitToScreen = true;
}

void TXWindowScreenState::StoreWindow(TControl* Control)
{
    TCustomForm* Form = FindParentForm(Control);
    if (!Form)
        return;
    const TRect Desktop = VirtualDesktopRect();
    // Only the state is stored for a maximized form, so the last normal size and place are kept
    // for restoring.
    FScaling = Screen->PixelsPerInch();
    FDesktopWidth = Desktop.Width();
    FDesktopHeight = Desktop.Height();
    FWindowState = Form->WindowState();
    if (FWindowState == wsMaximized)
        return;
    if (StoreSize) {
        // The client size is stored, which RestoreWindow sets back with SetClientSize.
        FWidth = Form->ClientWidth();
        FHeight = Form->ClientHeight();
    }
    if (StorePosition) {
        FLeft = Form->Left();
        FTop = Form->Top();
    }
}

bool TXWindowScreenState::RestoreWindow(TControl* Control)
{
    TCustomForm* Form = FindParentForm(Control);
    if (!Form)
        return false;
    const TRect Desktop = VirtualDesktopRect();
    // The stored size and place are used only at the same DPI and on a desktop at least as large
    // as when they were stored.
    const bool Applies =
        Screen->PixelsPerInch() == FScaling && Desktop.Width() >= FDesktopWidth && Desktop.Height() >= FDesktopHeight;
    if (Applies) {
        if (StoreSize && FWidth > 0 && FHeight > 0) {
            // Stored sizes are outside data: never larger than the work
            // area the form can be shown in.
            TMonitor* M = FormMonitor(Form);
            const TRect Work = M ? M->WorkareaRect() : Desktop;
            Form->SetClientSize(std::min(FWidth, Work.Width()), std::min(FHeight, Work.Height()));
        }
        if (StorePosition) {
            // Into the desktop's reach first, so no edge overflows.
            const Integer Left = Integer(std::clamp<Int64>(FLeft, Int64(Desktop.Left) - Form->Width(), Desktop.Right));
            const Integer Top = Integer(std::clamp<Int64>(FTop, Int64(Desktop.Top) - Form->Height(), Desktop.Bottom));
            Form->SetBounds(Left, Top, Form->Width(), Form->Height());
        }
    } else if (FitToScreen)
        CenterControlInArea(Form, Screen->Width(), Screen->Height());
    // Maximized is reapplied whether or not the stored size and place applied.
    if (FWindowState == wsMaximized)
        Form->SetWindowState(wsMaximized);
    // Runs in every case, after any restore, so the form ends on one monitor's work area.
    KeepFormOnMonitor(Form, nullptr);
    return Applies;
}

// ---- opening links ----

String QuoteCommandArgument(const String& Text)
{
    // Follows the standard Windows command-line quoting rules. Example: a\"b becomes "a\\\"b". A
    // backslash not followed by a quote stays single.
    String Result = u"\"";
    size_t Backslashes = 0;
    for (Char C : Text) {
        if (C == u'\\') {
            ++Backslashes;
            continue;
        }
        // Backslashes before a quote double, and the quote gets its own.
        Result.append(C == u'"' ? Backslashes * 2 + 1 : Backslashes, u'\\');
        Backslashes = 0;
        Result += C;
    }
    // Before the closing quote they double too.
    Result.append(Backslashes * 2, u'\\');
    Result += u'"';
    return Result;
}

namespace {

// Language word ids, read through LgWord.
constexpr Cardinal wOpenURLFailed = 0x86005749;
constexpr Cardinal wOpenMailFailed = 0x86005151;
constexpr Cardinal wOpenFailedCaption = 0x810012DE;

void ReportOpenFailure(Cardinal TextId, const String& Link)
{
    // Warning icon, OK buttons, and button 1 as the default; the link fills the message's
    // placeholder.
    MessageBoxProc(Format(LgWord(TextId), { Link }), LgWord(wOpenFailedCaption), TXMessageIcon(IDI_EXCLAMATION), 1,
        TXCmdOK::StaticClass());
}

// The link goes whole, never as a program of its own. With ReportFailure
// a failure says so: at once when nothing could start, or later, on the
// main thread, when the desktop's opener ends with one.
bool OpenLink(const String& Link, const String& Program, bool ReportFailure, Cardinal TextId)
{
    bool Ok;
    // Without a program, the link goes to the desktop's opener. Its failure callback may run off
    // the main thread, so the report is queued to the main thread.
    if (Program.empty()) {
        std::function<void()> Failed;
        if (ReportFailure)
            Failed = [Link, TextId] { TThread::Queue(nullptr, [Link, TextId] { ReportOpenFailure(TextId, Link); }); };
        // Values above 32 mean success, as with ShellExecute.
        Ok = OpenDocument(Link, {}, std::move(Failed)) > 32;
    } else {
        // With a program, the link is quoted as a single argument, so spaces or quotes in it
        // cannot split it.
        Ok = ShellExecute(nullptr, u"open", Program, QuoteCommandArgument(Link), u"", SW_SHOWNORMAL) > 32;
    }
    if (!Ok && ReportFailure)
        ReportOpenFailure(TextId, Link);
    return Ok;
}

}

bool OpenURL(const String& URL, const String& Program, bool ReportFailure)
{
    return OpenLink(URL, Program, ReportFailure, wOpenURLFailed);
}

bool OpenMail(const String& Address, const String& Program, bool ReportFailure)
{
    const bool HasScheme = Address.find(u"mailto:") != String::npos;
    return OpenLink(HasScheme ? Address : u"mailto:" + Address, Program, ReportFailure, wOpenMailFailed);
}
