/*
 * Builds one system style and one style engine in InitThemes and frees both in DoneThemes, which
 * are handed to X_UNIT. The engine starts with hooks for combo boxes, list views, tree views and
 * forms. The system style maps style colours and fonts to system colours, and it draws a few
 * elements straight onto a canvas out of filled rectangles. The engine keeps (control class, hook
 * class) pairs and makes a fresh hook for each message it offers. TStyleManager keeps a list of
 * extra styles and one active pointer; while that pointer is null, StyleServices gives the system
 * style.
 */
#include "platform/vcl/Themes.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Units.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Metrics.h"
#include <algorithm>

X_REGISTER_CLASS(TCustomStyleServices)
X_REGISTER_CLASS(TSystemStyleServices)
X_REGISTER_CLASS(TStyleHook)
X_REGISTER_CLASS(TMouseTrackControlStyleHook)
X_REGISTER_CLASS(TScrollingStyleHook)
X_REGISTER_CLASS(TButtonStyleHook)
X_REGISTER_CLASS(TCheckBoxStyleHook)
X_REGISTER_CLASS(TComboBoxStyleHook)
X_REGISTER_CLASS(TListViewStyleHook)
X_REGISTER_CLASS(TTreeViewStyleHook)
X_REGISTER_CLASS(TFormStyleHook)
X_REGISTER_CLASS(TCustomStyleEngine)
X_REGISTER_CLASS(TStyleEngine)

namespace {

// Both pointers are set in InitThemes and are null before it and after DoneThemes, so ActiveStyle,
// Style and StyleNames, which dereference SystemStyle, depend on the unit having been initialised.
TSystemStyleServices* SystemStyle = nullptr;
TStyleEngine* TheEngine = nullptr;

void InitThemes()
{
    SystemStyle = New<TSystemStyleServices>();
    TheEngine = New<TStyleEngine>();
    // The class library's hooks for its standard controls.
    TheEngine->RegisterStyleHook(TCustomComboBox::StaticClass(), TComboBoxStyleHook::StaticClass());
    TheEngine->RegisterStyleHook(TCustomListView::StaticClass(), TListViewStyleHook::StaticClass());
    TheEngine->RegisterStyleHook(TCustomTreeView::StaticClass(), TTreeViewStyleHook::StaticClass());
    TheEngine->RegisterStyleHook(TCustomForm::StaticClass(), TFormStyleHook::StaticClass());
}

void DoneThemes()
{
    // Freed in the reverse order of their creation.
    FreeAndNil(TheEngine);
    FreeAndNil(SystemStyle);
}

}

X_UNIT(Themes, "Themes", ({ "Forms" }), &InitThemes, &DoneThemes)

TColor TSystemStyleServices::GetStyleColor(TStyleColor Color) const
{
    // Disabled edit-like controls and buttons get the button face instead of the window colour.
    // Every colour not listed, such as hot or pressed buttons and the gradients, also falls back
    // to clBtnFace.
    switch (Color) {
    case scComboBox:
    case scEdit:
    case scListBox:
    case scListView:
    case scTreeView:
    case scGrid: return clWindow;
    case scComboBoxDisabled:
    case scEditDisabled:
    case scListBoxDisabled:
    case scPanelDisabled:
    case scButtonDisabled: return clBtnFace;
    case scBorder: return clWindowFrame;
    case scWindow: return clWindow;
    default: return clBtnFace;
    }
}

// Normal, hot and focused item text and every unlisted font get clWindowText; only the selected
// and disabled variants differ.
TColor TSystemStyleServices::GetStyleFontColor(TStyleFont Font) const
{
    switch (Font) {
    case sfComboBoxItemDisabled:
    case sfListItemTextDisabled:
    case sfTreeItemTextDisabled:
    case sfTextLabelDisabled:
    case sfWindowTextDisabled: return clGrayText;
    case sfComboBoxItemSelected:
    case sfListItemTextSelected:
    case sfTreeItemTextSelected: return clHighlightText;
    case sfButtonTextNormal:
    case sfButtonTextHot: return clBtnText;
    default: return clWindowText;
    }
}

namespace {

// The check box of the system style: 13 pixels at 96 pixels per inch.
Integer CheckBoxSize()
{
    // Scales 13 by the screen's horizontal pixels per inch over DefaultScreenDPI, so at 192 it
    // gives 13 * 192 / 96 = 26.
    return MulDiv(13, GetScreenDeviceCaps(LOGPIXELSX), DefaultScreenDPI);
}

}

// Sizes are fixed pixels except the check box, which follows the screen's DPI. The separator is 0
// wide and 2 high, matching the two rows DrawElement paints. Elements not listed, such as header
// items, tracks and progress chunks, report {0, 0}.
TPoint TSystemStyleServices::GetElementSize(const TThemedElementDetails& Details) const
{
    switch (Details.Element) {
    case teMenuPopupSeparator: return { 0, 2 };
    case teTreeViewGlyphClosed:
    case teTreeViewGlyphOpened: return { 9, 9 };
    case teCheckBoxChecked:
    case teCheckBoxUnchecked: return { CheckBoxSize(), CheckBoxSize() };
    case teHeaderSortArrowUp:
    case teHeaderSortArrowDown: return { 9, 5 };
    default: return { 0, 0 };
    }
}

// Returns false for a null canvas or an element it does not draw; nothing is changed on that path.
// On the drawing path the brush colour, brush style and pen colour are saved first and put back
// afterwards, because Fill changes the brush colour.
bool TSystemStyleServices::DrawElement(TCanvas* Canvas, const TThemedElementDetails& Details, const TRect& R) const
{
    if (!Canvas)
        return false;
    TBrush* Brush = Canvas->Brush();
    const TColor OldBrush = Brush->Color();
    const TBrushStyle OldStyle = Brush->Style();
    const TColor OldPen = Canvas->Pen()->Color();
    auto Fill = [&](TRect Area, TColor Color) {
        Brush->SetColor(Color);
        Canvas->FillRect(Area);
    };
    switch (Details.Element) {
    case teMenuPopupSeparator:
        // A shadow line with a highlight below it.
        Fill({ R.Left, R.Top, R.Right, R.Top + 1 }, clBtnShadow);
        Fill({ R.Left, R.Top + 1, R.Right, R.Top + 2 }, clBtnHighlight);
        break;
    case teTrackBarTrack:
    case teTrackBarTrackVert:
        // A sunken groove.
        Fill(R, clBtnShadow);
        Fill({ R.Left + 1, R.Top + 1, R.Right, R.Bottom }, clBtnHighlight);
        Fill({ R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1 }, clBtnFace);
        break;
    case teHeaderItem:
        // The face is given a one-pixel shadow line on its right and bottom edges.
        Fill(R, clBtnFace);
        Fill({ R.Right - 1, R.Top, R.Right, R.Bottom }, clBtnShadow);
        Fill({ R.Left, R.Bottom - 1, R.Right, R.Bottom }, clBtnShadow);
        break;
    case teTreeViewGlyphClosed:
    case teTreeViewGlyphOpened: {
        // A box with a minus, and a plus when closed.
        const Integer X = R.Left + (R.Width() - 9) / 2, Y = R.Top + (R.Height() - 9) / 2;
        Fill({ X, Y, X + 9, Y + 9 }, clGray);
        Fill({ X + 1, Y + 1, X + 8, Y + 8 }, clWindow);
        Fill({ X + 2, Y + 4, X + 7, Y + 5 }, clWindowText);
        if (Details.Element == teTreeViewGlyphClosed)
            Fill({ X + 4, Y + 2, X + 5, Y + 7 }, clWindowText);
        break;
    }
    case teCheckBoxChecked:
    case teCheckBoxUnchecked: {
        // The screen's size, smaller only where the rectangle is.
        const Integer S = std::max(std::min({ CheckBoxSize(), R.Width(), R.Height() }), 0);
        const Integer X = R.Left + (R.Width() - S) / 2, Y = R.Top + (R.Height() - S) / 2;
        Fill({ X, Y, X + S, Y + S }, clBtnShadow);
        Fill({ X + 1, Y + 1, X + S - 1, Y + S - 1 }, clWindow);
        if (Details.Element == teCheckBoxChecked) {
            // A check mark: down from the left, then up to the right, laid
            // out on 13 pixels and grown with the box.
            static constexpr Integer Mark[][2] = { { 3, 6 }, { 4, 7 }, { 5, 8 }, { 6, 7 }, { 7, 6 }, { 8, 5 },
                { 9, 4 } };
            // At maps the 13-pixel layout onto S. Each point becomes a block from column At(x) to
            // At(x+1), at least 1 wide, and from row At(y) to At(y+2), at least 2 high. With S =
            // 13, {3, 6} covers x 3 to 4 and y 6 to 8; with S = 26 it covers x 6 to 8 and y 12 to
            // 16.
            auto At = [S](Integer N) { return N * S / 13; };
            for (const auto& P : Mark)
                Fill({ X + At(P[0]), Y + At(P[1]), X + std::max(At(P[0] + 1), At(P[0]) + 1),
                         Y + std::max(At(P[1] + 2), At(P[1]) + 2) },
                    clWindowText);
        }
        break;
    }
    case teProgressChunk:
    // The whole rectangle is filled; the chunk has no border.
    case teProgressChunkVert: Fill(R, clHighlight); break;
    case teHeaderSortArrowUp:
    case teHeaderSortArrowDown: {
        // A 9 by 5 arrow centred in R. Row Row spans 1 + 2 * Half pixels around column X+4. Going
        // up, row 0 is the one-pixel tip and row 4 is 9 wide; going down, the rows are reversed.
        const Integer X = R.Left + (R.Width() - 9) / 2, Y = R.Top + (R.Height() - 5) / 2;
        for (Integer Row = 0; Row < 5; ++Row) {
            const Integer Half = Details.Element == teHeaderSortArrowUp ? Row : 4 - Row;
            Fill({ X + 4 - Half, Y + Row, X + 5 + Half, Y + Row + 1 }, clGrayText);
        }
        break;
    }
    default: return false;
    }
    Brush->SetColor(OldBrush);
    Brush->SetStyle(OldStyle);
    Canvas->Pen()->SetColor(OldPen);
    return true;
}

void TStyleHook::Create(TWinControl* AControl)
{
    // FStyle is left null, so Style() follows the active style until SetStyle is called.
    FControl = AControl;
}

void TListViewStyleHook::Create(TWinControl* AControl)
{
    inherited::Create(AControl);
    // Set after the base Create, so a list view hook starts with OverrideEraseBkgnd on.
    FOverrideEraseBkgnd = true;
}

void TCustomStyleEngine::RegisterStyleHook(TClass ControlClass, TClass StyleHookClass)
{
    const std::pair<TClass, TClass> Pair { ControlClass, StyleHookClass };
    // Only an identical pair is refused. The same control class with a different hook class is
    // appended, and the exception names both classes.
    if (std::find(FHooks.begin(), FHooks.end(), Pair) != FHooks.end())
        throw EStyleEngineException(
            u"Style hook class " + StyleHookClass->Name + u" is already registered for " + ControlClass->Name);
    FHooks.push_back(Pair);
}

void TCustomStyleEngine::UnRegisterStyleHook(TClass ControlClass, TClass StyleHookClass)
{
    // Removes every equal pair; a pair that was never registered is ignored.
    std::erase(FHooks, std::pair<TClass, TClass> { ControlClass, StyleHookClass });
}

std::vector<TClass> TCustomStyleEngine::StyleHooks(TClass ControlClass) const
{
    // Walks from ControlClass up its Parent chain and returns the hooks of the first class that
    // has any, newest first. An ancestor's hooks are never merged with a descendant's. A null
    // class gives an empty list.
    for (TClass C = ControlClass; C; C = C->Parent) {
        std::vector<TClass> Found;
        for (auto It = FHooks.rbegin(); It != FHooks.rend(); ++It)
            if (It->first == C)
                Found.push_back(It->second);
        if (!Found.empty())
            return Found;
    }
    return {};
}

bool TCustomStyleEngine::HandleMessage(TWinControl* Control, TMessage& Message)
{
    // The callers ask only for controls their style styles; the system
    // style styles none. Each hook of the control's class is offered the
    // message, the last registered first.
    if (!Control)
        return false;
    // If a hook frees the control, the loop stops and reports the message as handled instead of
    // offering it to the next hook.
    TLifeWatch Watch(Control->LifeMark());
    for (TClass HookClass : StyleHooks(Control->ClassType())) {
        // Each hook class gets a new instance built for this control and owned by TOwnedPtr for
        // this message only, so a hook keeps no state from one message to the next.
        TOwnedPtr<TStyleHook> Hook(Construct(static_cast<TStyleHook*>(HookClass->NewInstance()), Control));
        if (Hook->HandleMessage(Message) || Watch.Freed())
            return true;
    }
    return false;
}

namespace {

// Styles besides the system style; nothing in the programs adds one.
std::vector<TCustomStyleServices*>& ExtraStyles()
{
    // A function-local static, built on first use.
    static std::vector<TCustomStyleServices*> Styles;
    return Styles;
}

// The registered style made active; null: the system style.
TCustomStyleServices* ActiveExtraStyle = nullptr;

}

TCustomStyleServices* TStyleManager::ActiveStyle()
{
    // A null ActiveExtraStyle means the system style.
    return ActiveExtraStyle ? ActiveExtraStyle : SystemStyle;
}

TCustomStyleServices* TStyleManager::Style(StringView Name)
{
    // The comparison is case-insensitive, and the system style is checked before the extra ones.
    if (SameText(String(Name), SystemStyle->Name()))
        return SystemStyle;
    for (TCustomStyleServices* S : ExtraStyles())
        if (SameText(String(Name), S->Name()))
            return S;
    return nullptr;
}

std::vector<String> TStyleManager::StyleNames()
{
    // The system style's name comes first, then the extras in registration order.
    std::vector<String> Names { SystemStyle->Name() };
    for (TCustomStyleServices* S : ExtraStyles())
        Names.push_back(S->Name());
    return Names;
}

void TStyleManager::RegisterStyle(TCustomStyleServices* Style)
{
    // A null style or a name already taken, including the system style's in any case, is ignored
    // without an error. The list only borrows the pointer.
    if (Style && !TStyleManager::Style(Style->Name()))
        ExtraStyles().push_back(Style);
}

void TStyleManager::UnRegisterStyle(TCustomStyleServices* Style)
{
    std::erase(ExtraStyles(), Style);
    // Unregistering the active style leaves the system style active.
    if (ActiveExtraStyle == Style)
        ActiveExtraStyle = nullptr;
}

bool TStyleManager::TrySetStyle(StringView Name)
{
    TCustomStyleServices* Found = Style(Name);
    if (!Found)
        return false;
    // Choosing the system style stores null, so ActiveStyle falls back to SystemStyle.
    ActiveExtraStyle = Found == SystemStyle ? nullptr : Found;
    return true;
}

TCustomStyleEngine* TStyleManager::Engine()
{
    return TheEngine;
}

TCustomStyleServices* TStyleHook::Style() const
{
    // Falls back to the application's active style whenever no style was set on the hook.
    return FStyle ? FStyle : StyleServices();
}

TCustomStyleServices* StyleServices()
{
    return TStyleManager::ActiveStyle();
}
