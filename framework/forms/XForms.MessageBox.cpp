#include "framework/forms/XForms.MessageBox.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XSpark.Skin.h"
#include "framework/graphics/XSpark.VCL.Composer.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/rtl/Units.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/LayoutCheck.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/Monitors.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowPlacement.h"
#include "platform/vcl/Forms.h"
#include <algorithm>
#include <cstdio>

TXMessageBoxProc MessageBoxProc = nullptr;
TXMessageBoxCheckProc MessageBoxCheckProc = nullptr;

namespace {

// The box's measures at 96 DPI: margin, bevel margin, bar height, small
// margin, icon size.
constexpr Integer Margin = 16;
constexpr Integer Bevel = 6;
constexpr Integer BarHeight = 23;
constexpr Integer SmallMargin = 8;
constexpr Integer IconSize = 32;
constexpr Integer CheckBoxHeight = 17;
constexpr Cardinal wDontShowAgain = 0x8200B1F5;

Integer CaptionButtonWidth()
{
    NONCLIENTMETRICS Metrics;
    if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, Metrics.cbSize, &Metrics, 0) && Metrics.iCaptionWidth > 0)
        return Metrics.iCaptionWidth;
    return 16;
}

// The room a window manager's title bar needs for Title: the text in the
// caption font made bold (title bars draw theirs bold), beside a window
// icon and three buttons, with a button's width to spare.
Integer TitleBarRoom(const String& Title);

// The width and height Text takes in Font, wrapped at Width.
TRect MeasureText(const String& Text, TFont* Font, Integer Width, Cardinal Flags)
{
    TOwnedPtr<TBitmap> Scratch(MakeOwned<TBitmap>());
    Scratch->SetSize(1, 1);
    Scratch->Canvas()->Font()->Assign(Font);
    TRect R { 0, 0, Width, 0 };
    Scratch->Canvas()->DrawText(Text, R, Flags | DT_CALCRECT);
    return R;
}

Integer TitleBarRoom(const String& Title)
{
    TOwnedPtr<TFont> Bold(MakeOwned<TFont>());
    Bold->Assign(SharedFonts(8));
    Bold->SetStyle(Bold->Style() | StyleBit(fsBold));
    return MeasureText(Title, Bold.get(), 0, DT_SINGLELINE | DT_NOPREFIX).Width() + 5 * CaptionButtonWidth();
}

// The picture of a standard icon or of a named one; null for none.
void ShowIcon(TXImage* Image, const TXMessageIcon& Icon)
{
    TXImageCollection* Pictures = nullptr;
    switch (Icon.Id) {
    case IDI_APPLICATION:
        Pictures = SkinAppImages();
        if (Pictures && Pictures->Count() > 0)
            Image->AssignImageItem(Pictures->Items(0));
        return;
    case IDI_HAND: Pictures = SkinErrorImages(); break;
    case IDI_QUESTION: Pictures = SkinQuestionImages(); break;
    case IDI_EXCLAMATION: Pictures = SkinWarningImages(); break;
    case IDI_ASTERISK: Pictures = SkinInfoImages(); break;
    default: break;
    }
    if (Pictures) {
        Image->AssignBestImage(Pictures);
        return;
    }
    // Any other icon names a picture, drawn at the icon's size.
    Image->SetAutoSize(false);
    Image->SetPosition(ipStretch);
    Image->SetResample(true);
    if (TXImagesBox* Box = SkinImagesBox(u"ImagesBox"))
        if (auto* Item = static_cast<TXImageItem*>(Box->Images()->FindByName(Icon.Name)))
            Image->AssignImageItem(Item);
}

// Puts back what the box changed, whatever way it ends: the application
// window's place, the windows it disabled, the active window.
class TMessageBoxScope {
public:
    TMessageBoxScope()
    {
        FActive = GetActiveWindow();
        HWND App = Application ? Application->Handle() : nullptr;
        HMONITOR Own = MonitorFromWindow(FActive, MONITOR_DEFAULTTONEAREST);
        if (App && FActive && Own != MonitorFromWindow(App, MONITOR_DEFAULTTONEAREST)) {
            MONITORINFOEX Info;
            RECT R;
            if (GetMonitorInfo(Own, &Info) && GetWindowRect(App, &R)) {
                FAppRect = R;
                FMoved = true;
                const Integer X = (Info.rcMonitor.left + Info.rcMonitor.right) / 2;
                const Integer Y = (Info.rcMonitor.top + Info.rcMonitor.bottom) / 2;
                SetWindowPos(App, nullptr, X, Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
            }
        }
        // Only what is enabled now is disabled, so only that comes back:
        // the owner of a modal dialog under the box stays disabled.
        FDisabled = DisableTaskWindows(nullptr);
    }
    ~TMessageBoxScope()
    {
        if (FMoved && Application)
            SetWindowPos(Application->Handle(), nullptr, FAppRect.left, FAppRect.top, 0, 0,
                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        EnableTaskWindows(FDisabled);
        if (FActive && IsWindow(FActive))
            SetActiveWindow(FActive);
    }
    TMessageBoxScope(const TMessageBoxScope&) = delete;
    TMessageBoxScope& operator=(const TMessageBoxScope&) = delete;

private:
    HWND FActive = nullptr;
    bool FMoved = false;
    RECT FAppRect {};
    std::vector<HWND> FDisabled;
};

// A message form: a dialog border, above the others, off the task bar,
// captioned with Caption or the application's title, in the shared font.
// Answers the caption it shows.
String SetUpMessageForm(TXWinForm* Form, const String& Caption)
{
    Form->SetBorderStyle(bsDialog);
    Form->SetFormStyle(fsStayOnTop);
    Form->SetShowTaskBar(false);
    const String Title = Caption.empty() && Application ? Application->Title() : Caption;
    Form->SetCaption(Title);
    Form->SetFont(SharedFonts(0));
    return Title;
}

// The bar at the bottom of a message form that holds the command frame,
// under a line.
TPanel* AddCommandBar(TXWinForm* Form, Integer Height)
{
    auto* Panel = New<TPanel>(Form);
    Panel->SetBevelOuter(bvNone);
    Panel->SetShowCaption(false);
    Panel->SetHeight(Height);
    Panel->SetAlign(alBottom);
    Panel->SetParent(Form);
    auto* Line = New<TBevel>(Form);
    Line->SetShape(bsTopLine);
    Line->SetHeight(2);
    Line->SetAlign(alTop);
    Line->SetParent(Panel);
    return Panel;
}

// The box's parts, made and laid out; the form is owned by the caller.
struct TMessageBoxParts {
    TXWinForm* Form = nullptr;
    TCheckBox* Check = nullptr;
};

TMessageBoxParts MakeMessageBox(bool WithCheck, const String& Text, const String& Caption, const String& CheckCaption,
    const TXMessageIcon& Icon, Integer DefaultTag, Integer EnableTag, TClass FrameClass, bool Checked)
{
    const Integer M = ScaleToDPI(Margin), B = ScaleToDPI(Bevel), H = ScaleToDPI(BarHeight), S = ScaleToDPI(SmallMargin),
                  Icon32 = ScaleToDPI(IconSize);
    TMessageBoxParts Parts;
    auto* Form = New<TXWinForm>(Application);
    Parts.Form = Form;
    const String Title = SetUpMessageForm(Form, Caption);

    const Integer LeastWidth = TitleBarRoom(Title);

    TPanel* Panel = AddCommandBar(Form, 2 * B + H + 2);
    TXCommandFrame* Frame = TXCommandFrame::CreateScaled(FrameClass, Form, true);
    SetDefaultCommandButton(Frame, DefaultTag);
    Frame->SetEnableTag(EnableTag);
    Frame->SetParent(Panel);

    const Cardinal Flags = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
    const Integer ScreenWidth = Screen ? Screen->Width() : 1024;
    const TRect TextRect = MeasureText(Text, SharedFonts(0), ScreenWidth / 2, Flags);
    const Integer TW = TextRect.Width(), TH = TextRect.Height();
    Integer CW = TW, CH = TH;

    if (!Icon.Empty()) {
        auto* Image = New<TXImage>(Form);
        Image->SetName(u"IconImage");
        Image->SetBounds(M, M, Icon32, Icon32);
        Image->SetAutoSize(true);
        Image->SetImageSize(Icon32);
        Image->SetParent(Form);
        ShowIcon(Image, Icon);
        CW += Image->Width() + M;
        CH = std::max(TH, Image->Height());
    }

    const Integer ButtonsWidth = Frame->ControlCount() > 0 ? Frame->Width() + B - Frame->Controls(0)->Left() : 0;
    const Integer ClientWidth = std::max(std::max(CW, ButtonsWidth) + 2 * M, LeastWidth);
    Integer CheckPart = 0;
    if (WithCheck) {
        auto* Check = New<TCheckBox>(Form);
        Parts.Check = Check;
        Check->SetParent(Form);
        Check->SetBounds(0, 2 * M + CH, ClientWidth - 2 * S, ScaleToDPI(CheckBoxHeight));
        Check->SetCaption(CheckCaption.empty() && Lg() ? Lg()->GetWord(wDontShowAgain) : CheckCaption);
        Check->SetChecked(Checked);
        // The enabled button follows the box; a frame without one is left alone.
        auto Follow = [Frame, EnableTag, Check] {
            if (EnableTag != -1)
                Frame->Perform(XM_CMDENABLEBUTTON, WPARAM(EnableTag), Check->Checked() ? 1 : 0);
        };
        Check->OnClick = [Follow](TObject*) { Follow(); };
        Follow();
        CheckPart = Check->Height() + S;
    }
    Form->SetClientSize(ClientWidth, Panel->Height() + CH + 2 * M + CheckPart);
    Form->SetLeft(ScreenWidth / 2 - Form->Width() / 2);
    Form->SetTop((Screen ? Screen->Height() : 768) / 2 - Form->Height() / 2);

    auto* Label = New<TLabel>(Form);
    Label->SetName(MessageLabelName);
    Label->SetFont(SharedFonts(0));
    Label->SetAutoSize(false);
    Label->SetWordWrap(true);
    Label->SetCaption(Text);
    Integer X = CW + M - TW;
    Integer Y = M;
    if (!Icon.Empty() && TH < Icon32)
        Y += (Icon32 - TH) / 2;
    Label->SetBounds(X, Y, TW, TH);
    Label->SetParent(Form);
    // Under the text, ending at the box's margin as the text does.
    if (Parts.Check)
        Parts.Check->SetBounds(X, Parts.Check->Top(), std::max<Integer>(1, ClientWidth - M - X), Parts.Check->Height());
    return Parts;
}

}

namespace {

// The boxes shown, innermost last: while one is up the program's other
// windows are disabled, and what would open one beneath it asks for the
// box instead.
std::vector<HWND>& ShownBoxes()
{
    static std::vector<HWND> Boxes;
    return Boxes;
}

class TShownBox {
public:
    explicit TShownBox(TXWinForm* Form)
        : FHandle(Form->Handle())
    {
        ShownBoxes().push_back(FHandle);
    }
    ~TShownBox() { std::erase(ShownBoxes(), FHandle); }
    TShownBox(const TShownBox&) = delete;
    TShownBox& operator=(const TShownBox&) = delete;

private:
    HWND FHandle;
};

// What a box would have said while the session ends goes to stderr (the
// session's log) instead of nowhere: a store that failed is on record.
void TellUnshownBox(const String& Text, const String& Caption)
{
    const String Title = Caption.empty() && Application ? Application->Title() : Caption;
    std::fprintf(stderr, "%s: %s\n", StringToUTF8(Title).c_str(), StringToUTF8(Text).c_str());
}

}

Integer ExecuteMessageBox(bool WithCheck, const String& Text, const String& Caption, const String& CheckCaption,
    const TXMessageIcon& Icon, Integer DefaultTag, Integer EnableTag, TClass FrameClass, bool& Checked)
{
    // Nobody is there to answer while the session ends: as if closed.
    if (SessionEnding()) {
        TellUnshownBox(Text, Caption);
        return mrCancel;
    }
    TMessageBoxScope Scope;
    TMessageBoxParts Parts =
        MakeMessageBox(WithCheck, Text, Caption, CheckCaption, Icon, DefaultTag, EnableTag, FrameClass, Checked);
    // Freed whatever happens; a handler that freed it already leaves nothing to free.
    TLifeWatch Watch(Parts.Form->LifeMark());
    struct TFree {
        TXWinForm* Form;
        TLifeWatch& Watch;
        ~TFree()
        {
            if (!Watch.Freed())
                Form->Free();
        }
    } Free { Parts.Form, Watch };
    const TShownBox Shown(Parts.Form);
    const TModalResult Result = Parts.Form->ShowModal();
    if (Parts.Check && !Watch.Freed())
        Checked = Parts.Check->Checked();
    return Result;
}

HWND CurrentMessageBox()
{
    const std::vector<HWND>& Boxes = ShownBoxes();
    return Boxes.empty() || !IsWindow(Boxes.back()) ? nullptr : Boxes.back();
}

Integer XMessageBox(const String& Text, const String& Caption, const TXMessageIcon& Icon, Integer DefaultTag,
    TClass FrameClass)
{
    bool Checked = false;
    return ExecuteMessageBox(false, Text, Caption, u"", Icon, DefaultTag, -1, FrameClass, Checked);
}

Integer XMessageBoxCheck(const String& Text, const String& Caption, const String& CheckCaption,
    const TXMessageIcon& Icon, Integer DefaultTag, Integer EnableTag, TClass FrameClass, bool& Checked)
{
    return ExecuteMessageBox(true, Text, Caption, CheckCaption, Icon, DefaultTag, EnableTag, FrameClass, Checked);
}

namespace {

// Shows Form modally inside the box's scope and frees it, also when a
// handler freed it first.
Integer RunBoxForm(TXWinForm* Form)
{
    TLifeWatch Watch(Form->LifeMark());
    struct TFree {
        TXWinForm* Form;
        TLifeWatch& Watch;
        ~TFree()
        {
            if (!Watch.Freed())
                Form->Free();
        }
    } Free { Form, Watch };
    const TShownBox Shown(Form);
    return Form->ShowModal();
}

}

Integer ShowComposedMessage(const TXComposeMessageProc& Compose, const String& Caption, const TXMessageIcon& Icon,
    TClass Buttons, Integer DefaultTag)
{
    if (SessionEnding())
        return mrCancel;
    TMessageBoxScope Scope;
    const Integer M = ScaleToDPI(Margin), B = ScaleToDPI(Bevel), H = ScaleToDPI(BarHeight),
                  Icon32 = ScaleToDPI(IconSize);
    auto* Form = New<TXWinForm>(Application);
    const String Title = SetUpMessageForm(Form, Caption);
    const Integer CaptionWidth = TitleBarRoom(Title);

    TPanel* Panel = AddCommandBar(Form, 2 * B + H + 2);
    TXCommandFrame* Frame = TXCommandFrame::CreateScaled(Buttons, Form, true);
    SetDefaultCommandButton(Frame, DefaultTag);
    Frame->SetParent(Panel);
    const Integer ButtonsWidth = Frame->ControlCount() > 0 ? Frame->Width() - Frame->Controls(0)->Left() + B : 0;

    Integer Left = M, LeastHeight = 0;
    if (!Icon.Empty()) {
        auto* Image = New<TXImage>(Form);
        Image->SetName(u"IconImage");
        Image->SetBounds(M, M, Icon32, Icon32);
        Image->SetAutoSize(true);
        Image->SetImageSize(Icon32);
        Image->SetParent(Form);
        ShowIcon(Image, Icon);
        Left += Image->Width() + M;
        LeastHeight = Image->Height() + M;
    }

    // The content in a container of its own, sized by what it holds.
    auto* Content = New<TPanel>(Form);
    Content->SetName(u"ContentPanel");
    Content->SetBevelOuter(bvNone);
    Content->SetShowCaption(false);
    Content->SetParentColor(true);
    Content->SetBounds(Left, M, std::max(1, (Screen ? Screen->Width() : 1024) / 2), 1);
    Content->SetParent(Form);
    auto* Composer = New<TXComposer>(Form);
    Composer->BeginCompose(Content, { 0, 0 }, 1);
    if (Compose)
        Compose(Composer);
    Composer->EndCompose();
    Integer ContentWidth = Composer->GetMaxX(), ContentHeight = Content->ClientHeight();
    for (Integer I = 0; I < Content->ControlCount(); ++I) {
        ContentWidth = std::max(ContentWidth, Content->Controls(I)->Left() + Content->Controls(I)->Width());
        ContentHeight = std::max(ContentHeight, Content->Controls(I)->Top() + Content->Controls(I)->Height());
    }
    Content->SetBounds(Left, M, std::max(1, ContentWidth), std::max(1, ContentHeight));

    const Integer ClientWidth = std::max(std::max(Left - M + ContentWidth, ButtonsWidth) + 2 * M, CaptionWidth);
    const Integer ClientHeight = std::max(ContentHeight + M, LeastHeight) + Panel->Height() + M;
    Form->SetClientSize(ClientWidth, ClientHeight);
    Form->SetLeft((Screen ? Screen->Width() : 1024) / 2 - Form->Width() / 2);
    Form->SetTop((Screen ? Screen->Height() : 768) / 2 - Form->Height() / 2);
    return RunBoxForm(Form);
}

namespace {

void InitMessageBox()
{
    MessageBoxProc = &XMessageBox;
    MessageBoxCheckProc = &XMessageBoxCheck;
}

void DoneMessageBox()
{
    MessageBoxProc = nullptr;
    MessageBoxCheckProc = nullptr;
}

}

X_UNIT(XForms_MessageBox, "XForms.MessageBox", ({ "Forms", "XSpark.Skin.Data.Win", "XSpark.Lg" }), &InitMessageBox,
    &DoneMessageBox)
