/*
 * Table-of-contents panels. Each TXITocPanel loads its item's picture, rich-text description and
 * one check box or link per action, and Arrange places them and sets its height before its group
 * moves the panels below. A click goes through RunAction to the TXITocPanels gear, where
 * DoTocAction filters, runs and logs the action before OnTocAction is called. TXITocPanelsBox
 * hosts the gear and colours its groups from the style, and FillTocPanels clears and refills a
 * panel set from items and groups.
 */
#include "framework/forms/XITOCPanels.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/StrUtils.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XExtCtrls.GroupPanels.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "framework/forms/XSpark.VCL.RichEdit.h"
#include "framework/core/XCore.IO.h"
#include "platform/gdi/Picture.h"

X_REGISTER_CLASS(TXITocPanel)
X_REGISTER_CLASS(TXITocPanels)
X_REGISTER_CLASS(TXITocPanelsBox)

X_PUBLISHED(TXITocPanelsBox)
{
    X_PROP_READONLY(Groups, Groups);
}

X_PUBLISHED(TXITocPanels)
{
    X_PROP(LinkAlign, LinkAlign, SetLinkAlign).Default(talImage);
    X_PROP_READONLY(GlyphGroup, GlyphGroup);
}

// All rendering goes through this pointer, which starts as RenderTocText and can be reassigned.
TXTocTextRenderer TocTextRenderer = &RenderTocText;

bool RenderTocText(TWinControl* Owner, TXRichEdit*& Edit, const String& Text, TBitmap* Bitmap, Integer Width,
    Integer PageHeight)
{
    Bitmap->SetPixelFormat(pf24bit);
    try {
        // The edit is made once and handed back through the reference, so each later render reuses
        // it.
        if (!Edit)
            Edit = NewRenderEdit(Owner, Width);
        // The page's width is the render's own: the hidden edit is not
        // sized to each new width (a window moved for nothing, once per
        // panel at every step of a resize).
        Edit->HoldRichText(Text);
        return Edit->RenderToBitmap(Bitmap, Width, PageHeight, 0, 0, 0, 0);
    } catch (...) {
        return false;
    }
}

namespace {

String CurrentText(TXStringCollection<>* Texts)
{
    return Texts->GetText(GetCurrentLgID(), true);
}

TRect BoundsOf(TControl* C)
{
    return Rect(C->Left(), C->Top(), C->Left() + C->Width(), C->Top() + C->Height());
}

} // namespace

// ---- panel ----

void TXITocPanel::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Sizes are 96-DPI values scaled to the screen: the picture sits at 10,10 and the text starts
    // at x 120; the text image stays hidden until PlaceParts shows it.
    SetHeight(ScaleToDPI(97));
    SetColor(clWhite);
    FPicture = New<TXImage>(this);
    FPicture->SetBounds(ScaleToDPI(10), ScaleToDPI(10), ScaleToDPI(100), ScaleToDPI(75));
    FPicture->SetAutoSize(true);
    FPicture->SetParent(this);
    FTextImage = New<TImage>(this);
    FTextImage->SetBounds(ScaleToDPI(120), ScaleToDPI(10), 0, 0);
    FTextImage->SetAutoSize(true);
    FTextImage->SetVisible(false);
    FTextImage->SetParent(this);
}

TXTocItem* TXITocPanel::Item() const
{
    return DynamicCast<TXTocItem>(Data());
}

void TXITocPanel::LoadData()
{
    TXTocItem* TocItem = Item();
    if (!TocItem)
        return;
    FDescription = CurrentText(TocItem->Rtf());
    TXTocActionCollection* Actions = TocItem->Actions();
    // The picture shows only when the item has image data; the first action whose display name
    // matches ImageAction, ignoring case, makes it clickable with that action's hint.
    if (TocItem->ImageData()->DataStream()->Size() > 0) {
        FPicture->AssignImage(TocItem->ImageData());
        for (Integer I = 0; I < Actions->Count(); ++I) {
            TXTocActionItem* A = Actions->Items(I);
            if (!SameText(A->DisplayName(), TocItem->ImageAction()))
                continue;
            FPicture->SetCursor(crHandPoint);
            FPicture->SetShowHint(true);
            FPicture->SetHint(CurrentText(A->Hint()));
            // Only the action's index is captured, so RunAction looks the action up again and
            // checks that it is still in range.
            FPicture->OnClick = [this, I](TObject*) { RunAction(I, nullptr); };
            break;
        }
    } else
        FPicture->SetVisible(false);
    for (Integer I = 0; I < Actions->Count(); ++I) {
        TXTocActionItem* A = Actions->Items(I);
        TControl* Control = nullptr;
        // Control type 1 makes a check box carrying the action's checked state; any other value
        // makes a link.
        if (A->ControlType() == 1) {
            auto* Check = New<TXCheckBox>(this);
            Check->SetCaption(CurrentText(A->Caption()));
            Check->SetChecked(A->Checked());
            Control = Check;
        } else {
            auto* Link = New<TXLinkLabel>(this);
            Link->SetCaption(CurrentText(A->Caption()));
            Link->SetCursor(crHandPoint);
            Control = Link;
        }
        Control->SetParent(this);
        Control->OnClick = [this, I, Control](TObject*) { RunAction(I, Control); };
        FActionControls.push_back(Control);
    }
}

void TXITocPanel::AfterAdd()
{
    // After adding, the panel is laid out, its height recorded, and the group places the panels
    // after its index.
    Arrange();
    if (Group()) {
        FPlacedHeight = Height();
        Group()->Layout(Index());
    }
}

void TXITocPanel::Resize()
{
    if (!FArranging && Panels() && Panels()->Host()) {
        FArranging = true;
        SetWidth(Panels()->HostClientWidth());
        FArranging = false;
        if (Parent())
            Arrange();
        // The panels below move only when this one's height changed; a new
        // width reaches them from whoever changed the host's. (Each panel
        // placing all below it again made a resize square in the panels.)
        if (Group() && Height() != FPlacedHeight) {
            FPlacedHeight = Height();
            Group()->Layout(Index());
        }
    }
    inherited::Resize();
}

void TXITocPanel::Arrange()
{
    if (FArranging)
        return;
    FArranging = true;
    // Rendering the description makes the windows it needs, and a box that
    // gets its frame then gives the panel another width: once more at it.
    for (Integer Pass = 0; Pass < 2; ++Pass) {
        // At most two passes: a width of 400 that becomes 383 after the first pass is placed once
        // more at 383, and the loop then stops.
        const Integer Before = Width();
        PlaceParts();
        if (Width() == Before)
            break;
    }
    Invalidate();
    FArranging = false;
}

void TXITocPanel::PlaceParts()
{
    const Integer M = ScaleToDPI(10);
    const bool HasPicture = FPicture->Visible();
    const bool HasText = !FDescription.empty();
    Integer X = M;
    if (HasPicture) {
        // The text column starts at least 120 pixels in, or after the picture with a margin on
        // each side: a 150-wide picture with M 10 gives 170.
        X = std::max(ScaleToDPI(120), FPicture->Width() + 2 * M);
        // With text the picture is centred in that column ((170 - 150) / 2 = 10), without text
        // across the whole panel, and never left of 1.
        const Integer Left = HasText ? (X - FPicture->Width()) / 2 : (Width() - FPicture->Width()) / 2;
        FPicture->SetLeft(std::max(Left, 1));
    }
    const TRect Picture = HasPicture ? BoundsOf(FPicture) : TRect {};
    TRect Anchor = Picture;
    FTextRect = {};
    if (HasText) {
        // Text gets what remains after the column and a 12-pixel right gap: width 500 with X 170
        // leaves 318.
        const Integer TextWidth = Width() - X - ScaleToDPI(12);
        // Rendering costs far more than placing: only a new text or width.
        if (TextWidth != FRenderedWidth || FDescription != FRenderedText) {
            FRenderedWidth = TextWidth;
            FRenderedText = FDescription;
            // Rendered straight into the image's own bitmap: the image
            // holds its copy of the rendering without one being made.
            // Emptied first (a render that fails leaves nothing to show),
            // its memory kept for the render to write over.
            FTextImage->Picture()->ForceGraphicClass(TBitmap::StaticClass());
            auto* Bitmap = static_cast<TBitmap*>(FTextImage->Picture()->Graphic());
            Bitmap->ReuseForOverwrite(Bitmap->PixelFormat(), 0, 0);
            // A zero or negative width skips the render, so the emptied bitmap has no height and
            // the else branch below runs.
            if (TextWidth > 0)
                TocTextRenderer(this, FTextEdit, FDescription, Bitmap, TextWidth, 600);
            if (Bitmap->Height() > 0)
                FTextImage->PictureChanged();
            else {
                FTextImage->SetPicture(nullptr);
                // Nothing rendered (the panel not on a window yet): tried
                // again at the next arrangement.
                FRenderedWidth = -1;
            }
        }
        const Integer Top = ScaleToDPI(10);
        const TPicture* Shown = FTextImage->Picture();
        // The text rectangle takes the rendered picture's own size, so the panel's height follows
        // the rendered text.
        FTextRect = Rect(X, Top, X + Shown->Width(), Top + Shown->Height());
        FTextImage->SetBounds(X, Top, FTextRect.Width(), FTextRect.Height());
        Anchor = FTextRect;
    }
    FTextImage->SetVisible(HasText && !FTextRect.IsEmpty());
    Integer Column = X, Y = 0;
    auto* Gear = DynamicCast<TXITocPanels>(Panels());
    // With talText the controls start in the text column below the text, or below the picture
    // without text, mirroring the top gap: top 10 and height 60 give Y 80.
    if (Gear && Gear->LinkAlign() == talText)
        Y = 2 * Anchor.Top + Anchor.Height();
    else {
        // Otherwise they start at the margin, below whichever of picture and text reaches lower,
        // again with its top gap repeated beneath it.
        Column = M;
        Y = std::max(HasPicture ? 2 * Picture.Top + Picture.Height() : 0,
            HasText ? 2 * FTextRect.Top + FTextRect.Height() : 0);
    }
    for (TControl* C : FActionControls) {
        // Each control reaches the right client edge, keeps its own height and is followed by a
        // 6-pixel gap.
        C->SetBounds(Column, Y, ClientWidth() - Column, C->Height());
        Y += C->Height() + ScaleToDPI(6);
    }
    // Y already holds the gap after the last control; the panel is 2 pixels taller, yet never
    // shorter than the picture with its top margin repeated below.
    SetHeight(std::max(Y + ScaleToDPI(2), HasPicture ? 2 * Picture.Top + Picture.Height() : 0));
}


void TXITocPanel::RunAction(Integer ActionIndex, TControl* Control)
{
    auto* Gear = DynamicCast<TXITocPanels>(Panels());
    TXTocItem* TocItem = Item();
    // Nothing happens when the owner is not a TXITocPanels gear, the item is missing or the index
    // is outside its actions.
    if (!Gear || !TocItem || ActionIndex < 0 || ActionIndex >= TocItem->Actions()->Count())
        return;
    TXTocActionItem* Action = TocItem->Actions()->Items(ActionIndex);
    if (auto* Check = DynamicCast<TXCheckBox>(Control))
        Action->SetChecked(Check->Checked());
    // Only a click on a control whose action is named "hide" hides the panel; a picture click,
    // with a null Control, never does.
    const bool Hide = Control && Action->DisplayName() == u"hide";
    // The handlers may refill or free the panels: this panel is then gone
    // and nothing more is done, "hide" included.
    TLifeWatch Watch(LifeMark());
    bool Handled = false;
    Gear->DoTocAction(this, TocItem, Handled, Action);
    if (Watch.Freed())
        return;
    if (!Handled) {
        // Copied before the call, so a handler that reassigns OnTocAction does not replace the
        // function being run.
        const TXTocActionEvent Call = Gear->OnTocAction;
        if (Call)
            Call(this, TocItem, Action);
        if (Watch.Freed())
            return;
    }
    if (!Hide)
        return;
    // The item's name joins its collection's hidden names, which a grouped FillTocPanels skips,
    // and then the panel hides.
    if (TXTocCollection* Toc = TocItem->Toc())
        Toc->HiddenNames()->Add(TocItem->DisplayName());
    HidePanel();
}

// ---- gear ----

void TXITocPanels::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FGlyphGroup = New<TXGlyphGroup>(this);
    FGlyphGroup->SetName(u"TocGlyphGroup");
}

void TXITocPanels::DoTocAction(TXITocPanel* Panel, TXTocItem* Item, bool& Handled, TXTocActionItem* Action)
{
    // The arguments are set from the Argument text in the current language before any filter or
    // handler sees the action.
    Action->SetArgs(CurrentText(Action->Argument()));
    TLifeWatch Watch(LifeMark());
    // A filter that returns false, or that frees the gear, marks the action handled so nothing
    // else runs it.
    if (OnActionFilter) {
        const TXTocActionFilter Filter = OnActionFilter;
        const bool Applies = Filter(Item, Action);
        if (Watch.Freed() || !Applies) {
            Handled = true;
            return;
        }
    }
    // Program and web actions go to their host first and run themselves only when it declines; all
    // others execute directly.
    if (Action->Hit() == xhtExe || Action->Hit() == xhtWeb) {
        TXHitItemHost* Host = Action->Host();
        Handled = Host && Host->HandleHit(Action);
        if (!Handled && !Watch.Freed())
            Handled = Action->RunOwnAction();
    } else
        Handled = Action->Execute();
    // Only an action that was handled while the gear still lives is logged in its item's
    // collection.
    if (Handled && !Watch.Freed())
        if (TXTocCollection* Toc = Item->Toc())
            Toc->LogAction(Item, Action);
}

void TXITocPanels::SetBackgroundColors(TColor Group, TColor SelectedGroup)
{
    SetColors(picGroup, Group);
    SetColors(picSelectedGroup, SelectedGroup);
}

void TXITocPanels::SetButtonColors(TColor Normal, TColor Hot, TColor NormalText, TColor HotText)
{
    SetColors(picItem, Normal);
    SetColors(picSelectedItem, Hot);
    SetColors(picCaption, NormalText);
    SetColors(picSelectedCaption, HotText);
}

// ---- box ----

void TXITocPanelsBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FGroups = NewGroups();
    FGroups->SetHost(this);
    TakeStyleColors();
}

TXITocPanels* TXITocPanelsBox::NewGroups()
{
    return New<TXITocPanels>(this);
}

void TXITocPanelsBox::Loaded()
{
    inherited::Loaded();
    TakeStyleColors();
}

void TXITocPanelsBox::TakeStyleColors()
{
    if (!FGroups)
        return;
    // The control's own skin, when it has one, supplies the colours; otherwise StyleServices()
    // does.
    TCustomStyleServices* Style = ControlSkin() ? ControlSkin()->StyleServices() : StyleServices();
    // The groups' colours: the items keep their own, and so the tint of
    // the selected one.
    FGroups->SetColors(picGroup, Style->GetStyleColor(scPanel));
    FGroups->SetColors(picSelectedGroup, Style->GetStyleColor(scButtonHot));
    FGroups->SetColors(picCaption, Style->GetStyleFontColor(sfButtonTextNormal));
    FGroups->SetColors(picSelectedCaption, Style->GetStyleFontColor(sfButtonTextHot));
}

void TXITocPanelsBox::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FGroups)
        FGroups = nullptr;
}

void TXITocPanelsBox::UpdateLayout()
{
    if (!FGroups)
        return;
    FGroups->UpdateFullWidth();
    FGroups->Relayout();
}

// ---- filling ----

void FillTocPanels(TXICustomPanels* Panels, TXTocCollection* Items, TXTocGroupCollection* Groups,
    const TXTocActionEvent& OnTocAction, const TNotifyEvent& OnItemHide, bool Grouped)
{
    // Cleared and given its classes before anything is added: a grouped fill uses TXIGroupPanel,
    // an ungrouped one TXISingleGroupPanel.
    Panels->Clear();
    Panels->SetGroupPanelClass(Grouped ? TXIGroupPanel::StaticClass() : TXISingleGroupPanel::StaticClass());
    Panels->SetPanelClass(TXITocPanel::StaticClass());
    Panels->OnItemHide = OnItemHide;
    if (auto* Toc = DynamicCast<TXITocPanels>(Panels))
        Toc->OnTocAction = OnTocAction;
    // Without groups, FillFromGroup builds them from Items with "group", that group is deleted
    // from Items, and the groups are sorted by name.
    if (Groups->Count() == 0) {
        Groups->FillFromGroup(Items, u"group");
        Items->DeleteGroup(u"group");
        Groups->SortByName();
    }
    Items->SortByName();
    // The item callback sees each item before its panel is made; it may
    // free the panels, and then nothing more is made.
    auto* Toc = DynamicCast<TXITocPanels>(Panels);
    TLifeWatch Watch(Panels->LifeMark());
    auto Take = [&](TXTocItem* Item) {
        if (Toc && Toc->OnItem) {
            const TXTocItemCallback Call = Toc->OnItem;
            Call(Item);
        }
        return !Watch.Freed();
    };
    // Ungrouped: every item, hidden names included, goes into one group in sorted order.
    if (!Grouped) {
        TXIPanelList* All = Panels->AddGroup();
        for (Integer I = 0; I < Items->Count(); ++I) {
            if (!Take(Items->Items(I)))
                return;
            All->AddPanel(Items->Items(I));
        }
        return;
    }
    auto FindGroup = [&](const String& Name) {
        for (Integer G = 0; G < Groups->Count(); ++G)
            if (SameText(Groups->Items(G)->DisplayName(), Name))
                return G;
        return -1;
    };
    // Still no groups: one is made per distinct group name, ignoring case, so items in "A", "b"
    // and "a" give two groups.
    if (Groups->Count() == 0)
        for (Integer I = 0; I < Items->Count(); ++I) {
            const String& Name = Items->Items(I)->GroupName();
            if (FindGroup(Name) >= 0)
                continue;
            TXTocGroupItem* G = Groups->Add();
            G->SetDisplayName(Name);
            G->Caption()->SetText(GetCurrentLgID(), Name);
        }
    // One list per group in the same order, so group index G is also panel list index G.
    for (Integer G = 0; G < Groups->Count(); ++G) {
        TXIPanelList* List = Panels->AddGroup();
        List->SetGroupCaption(CurrentText(Groups->Items(G)->Caption()));
        List->SetShowGroupCheckBox(false);
    }
    for (Integer I = 0; I < Items->Count(); ++I) {
        TXTocItem* Item = Items->Items(I);
        if (Items->HiddenNames()->IndexOf(Item->DisplayName()) >= 0)
            continue;
        const Integer G = FindGroup(Item->GroupName());
        if (G < 0 || G >= Panels->Groups()->Count())
            continue;
        if (!Take(Item))
            return;
        Panels->Groups()->GetItem(G)->AddPanel(Item);
    }
    // Empty groups are deleted from the end down, so the indices still to visit do not shift.
    for (Integer G = Panels->Groups()->Count() - 1; G >= 0; --G)
        if (Panels->Groups()->GetItem(G)->Count() == 0)
            Panels->DeleteGroup(G);
}

void UpdateTocPanelChecks(TXIPanel* Panel)
{
    auto* Toc = DynamicCast<TXITocPanel>(Panel);
    TXTocItem* Item = Toc ? Toc->Item() : nullptr;
    if (!Item)
        return;
    const auto& Controls = Toc->ActionControls();
    // Stops at the shorter of controls and actions; links are passed over, so only check boxes are
    // set from their actions.
    for (size_t I = 0; I < Controls.size() && Integer(I) < Item->Actions()->Count(); ++I)
        if (auto* Check = DynamicCast<TXCheckBox>(Controls[I]))
            Check->SetChecked(Item->Actions()->Items(Integer(I))->Checked());
}
