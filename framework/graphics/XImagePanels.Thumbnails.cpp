/*
 * Makes the thumbnail gear and its panels. The gear keeps the border and thumbnail sizes, the
 * title settings, up to three bound image boxes for buttons and a thumbnail cache with a memory
 * budget. It caches the geometry from ThnGeometry until a setter or binding marks it stale or the
 * plain box's picture sizes change. Each panel reads that geometry to size itself and to paint its
 * thumbnail, bevel, title, buttons and focus frame in turn. The plain thumbnail panel adds a check
 * box and hot buttons, reported as hit codes from 30 up. The template panel titles template items
 * by ID or caption.
 */
#include "framework/core/XCore.Strings.Utils.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XImagePanels.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "framework/graphics/XMedia.Resample.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageMap.h"

X_REGISTER_CLASS(TXICustomThnPanel)
X_REGISTER_CLASS(TXIThnPanel)
X_REGISTER_CLASS(TXITemplatePanel)
X_REGISTER_CLASS(TXIThnPanels)

X_MESSAGES(TXIThnPanel)
{
    X_MESSAGE(CM_MOUSELEAVE, CMMouseLeave);
}

X_PUBLISHED(TXIThnPanels)
{
    // Size<0>, <1> and <2> are the border, width and height slots of FSizes.
    X_PROP(Border, Size<0>, SetSize<0>).Default(4);
    X_PROP(ThnWidth, Size<1>, SetSize<1>).Default(128);
    X_PROP(ThnHeight, Size<2>, SetSize<2>).Default(96);
    X_PROP(TitleType, TitleType, SetTitleType).Default(tiNone);
    X_PROP(TitlePosition, TitlePosition, SetTitlePosition).Default(tpThn);
    X_PROP(BgColor, BgColor, SetBgColor).Default(clWhite);
    X_PROP(optCheckBox, optCheckBox, SetoptCheckBox).Default(false);
    X_PROP(optKeepAspectRatio, optKeepAspectRatio, SetoptKeepAspectRatio).Default(true);
    X_PROP(optShowButtonsHint, optShowButtonsHint, SetoptShowButtonsHint).Default(false);
}

// ---- gear ----

void TXIThnPanels::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetPanelClass(TXIThnPanel::StaticClass());
}

void TXIThnPanels::BeforeDestruction()
{
    inherited::BeforeDestruction();
    FThumbnails.Clear();
    Bind(FBoxes.Plain, nullptr);
    Bind(FBoxes.Hot, nullptr);
    Bind(FBoxes.Disabled, nullptr);
}

void TXIThnPanels::Bind(TXSkinImagesBox*& Slot, TXSkinImagesBox* Box)
{
    if (Slot == Box)
        return;
    // One free notification serves every slot: with Plain and Hot both on box A, moving Hot to B
    // keeps A's notification for Plain.
    TXSkinImagesBox* Old = Slot;
    Slot = Box;
    // Another slot may still hold the old box.
    if (Old && Old != FBoxes.Plain && Old != FBoxes.Hot && Old != FBoxes.Disabled)
        Old->RemoveFreeNotification(this);
    if (Box)
        Box->FreeNotification(this);
    // Other buttons may have other sizes, so the geometry is remade on its next read.
    FGeometryValid = false;
}

void TXIThnPanels::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // A freed box is cleared from every slot that holds it.
    for (TXSkinImagesBox** Slot : { &FBoxes.Plain, &FBoxes.Hot, &FBoxes.Disabled })
        if (*Slot == AComponent) {
            *Slot = nullptr;
            FGeometryValid = false;
        }
}

void TXIThnPanels::SetThnSize(Integer Index, Integer Value)
{
    // The index is clamped to 0..2 and the size kept from going negative: SetThnSize(5, -3) makes
    // the height 0.
    FSizes[size_t(std::clamp(Index, 0, 2))] = std::max(Value, 0);
    UpdateLayout();
}

void TXIThnPanels::SetTitlePosition(TXThnTitlePosition Value)
{
    FTitlePosition = Value;
    UpdateLayout();
}

void TXIThnPanels::UpdateLayout()
{
    if (ComponentState().Contains(csDesigning))
        return;
    // Only marks the geometry stale; Geometry() remakes it when it is next read.
    FGeometryValid = false;
}

void TXIThnPanels::Loaded()
{
    inherited::Loaded();
    UpdateLayout();
}

const TXThnGeometry& TXIThnPanels::Geometry()
{
    // Read on every call, so a picture of another size in the plain box remakes the geometry even
    // without a stale mark.
    std::vector<TXSize> Buttons = ButtonSizes(FBoxes.Plain);
    const bool Same = FGeometryValid && Buttons.size() == FGeometryButtons.size() &&
        std::equal(Buttons.begin(), Buttons.end(), FGeometryButtons.begin(),
            [](const TXSize& A, const TXSize& B) { return A.Width == B.Width && A.Height == B.Height; });
    if (!Same) {
        // With no shared font the font height is 0, and a title below the thumbnail is then only
        // one border high.
        const TFont* Font = SharedFonts(0);
        FGeometry =
            ThnGeometry({ Border(), ThnWidth(), ThnHeight(), FTitlePosition, FCheckBox, Font ? Font->Height() : 0 },
                Buttons);
        FGeometryButtons = std::move(Buttons);
        FGeometryValid = true;
    }
    return FGeometry;
}

Integer TXIThnPanels::EstimatedItemHeight() const
{
    // CellHeight is a non-const member, hence the cast.
    return const_cast<TXIThnPanels*>(this)->CellHeight();
}

Integer TXIThnPanels::EstimatedItemWidth() const
{
    return const_cast<TXIThnPanels*>(this)->CellWidth();
}

void TXIThnPanels::SetThumbnailSize(Integer Width, Integer Height, Integer ABorder)
{
    FSizes[1] = std::max(Width, 0);
    FSizes[2] = std::max(Height, 0);
    // The border goes through SetThnSize, whose stale mark also covers the two sizes set above.
    SetThnSize(0, ABorder);
    // The panels take the new cell, or they would paint the new geometry
    // in their old size.
    for (Integer G = 0; G < Groups()->Count(); ++G) {
        // LoadData gives each made panel the new cell size and moves its check box.
        TXIPanelList* List = Groups()->GetItem(G);
        for (Integer I = 0; I < List->Count(); ++I)
            if (TXIPanel* Panel = List->Panel(I))
                Panel->LoadData();
    }
    Relayout();
    UpdateThumbnailBudget();
}

void TXIThnPanels::UpdateThumbnailBudget()
{
    // Four screens of the host's visible area, and never less than a row
    // of cells: enough to scroll back and forth without drawing again.
    const TXThnGeometry& G = Geometry();
    // Three bytes a pixel: a 128 by 96 thumbnail is 36864 bytes, so sixteen cells take 589824. An
    // 800 by 600 host gives 1440000, and four times that, 5760000, is then the budget. Without a
    // host only the sixteen cells count.
    const size_t Cell = size_t(std::max(G.ThumbRect.Width(), 1)) * size_t(std::max(G.ThumbRect.Height(), 1)) * 3;
    const size_t Visible =
        Host() ? size_t(std::max(Host()->ClientWidth(), 1)) * size_t(std::max(Host()->ClientHeight(), 1)) * 3 : 0;
    FThumbnails.SetBudget(std::max(4 * Visible, 16 * Cell));
}

// ---- panels ----

TXIThnPanels* TXICustomThnPanel::ThnPanels() const
{
    // Null when the gear is not a thumbnail gear or the panel has none.
    return DynamicCast<TXIThnPanels>(Panels());
}

void TXICustomThnPanel::LoadData()
{
    // Only the size changes; the place stays with the view's layout.
    if (TXIThnPanels* Gear = ThnPanels())
        SetBounds(Left(), Top(), Gear->CellWidth(), Gear->CellHeight());
}

void TXICustomThnPanel::BeforeDestruction()
{
    // Its cached thumbnail goes with it.
    if (TXIThnPanels* Gear = ThnPanels())
        Gear->Thumbnails()->Forget(this);
    inherited::BeforeDestruction();
}

String TXICustomThnPanel::TitleText()
{
    TXIThnPanels* Gear = ThnPanels();
    if (!Gear)
        return {};
    switch (Gear->TitleType()) {
    // One-based: item 0 shows 1, and a panel not listed has Index -1 and shows 0.
    case tiIndex: return IntToStr(Index() + 1);
    case tiSize:
        if (auto* Item = DynamicCast<TXImageItem>(Data()))
            return SizeToText(Item->ImageData()->Width(), Item->ImageData()->Height());
        return {};
    default: return {};
    }
}

void TXICustomThnPanel::DrawThumbnail(TXImageItem* Item, bool KeepAspectRatio, TColor Ground)
{
    TXIThnPanels* Gear = ThnPanels();
    // Called only from Paint, after the gear was checked.
    const TRect Thumb = Gear->Geometry().ThumbRect;
    TCanvas* C = Canvas();
    // The cache gives a bitmap of the thumbnail's size for the item; without one, the place is
    // filled with the ground colour.
    if (TBitmap* Drawn =
            Gear->Thumbnails()->Thumbnail(this, Item, { Thumb.Width(), Thumb.Height(), KeepAspectRatio, Ground })) {
        C->Draw(Thumb.Left, Thumb.Top, Drawn);
        return;
    }
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Ground);
    C->FillRect(Thumb);
}

bool TXICustomThnPanel::IsFocusedCell()
{
    TXICustomPanels* Gear = Panels();
    TXICustomPanelsBox* Box = Gear ? Gear->Box() : nullptr;
    // The frame shows only on a listed cell that is the gear's current one, in a focused box, so
    // losing focus takes it away.
    return Box && Index() >= 0 && Gear->CurrentGroup() == Group() && Gear->CurrentItem() == Index() && Box->Focused();
}

void TXICustomThnPanel::DrawFocusCell()
{
    // Inside the cell's edge, where neither the thumbnail nor its bevel is.
    if (IsFocusedCell()) {
        const TRect R = ClientRect();
        DrawFocusFrame(Canvas(), { R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1 });
    }
}

void TXICustomThnPanel::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(LifeMark());
    TXICustomPanels* Gear = Panels();
    // A click focuses the box so that keys go to it; the focus change can run handlers that free
    // this panel.
    if (auto* Box = Gear ? DynamicCast<TXIThnPanelsBox>(Gear->Box()) : nullptr; Box && Box->CanFocus())
        Box->SetFocus();
    if (!Watch.Freed())
        inherited::MouseDown(Button, Shift, X, Y);
}

void TXICustomThnPanel::DrawThumbnailBevel()
{
    TXIThnPanels* Gear = ThnPanels();
    const TRect Thumb = Gear->Geometry().ThumbRect;
    const TColor Base = Gear->Colors(Selected() ? picSelectedItem : picItem);
    // One pixel outside the thumbnail, shaded from the item's colour, selected or not.
    DrawBevelFrame(Canvas(), Rect(Thumb.Left - 1, Thumb.Top - 1, Thumb.Right + 1, Thumb.Bottom + 1),
        GetShadowColor(Base), GetHighLightColor(Base));
}

void TXICustomThnPanel::DrawShadowedTitle(const String& Text)
{
    TXIThnPanels* Gear = ThnPanels();
    if (!Gear || Text.empty())
        return;
    const TRect R = Gear->Geometry().TitleRect;
    TCanvas* C = Canvas();
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetColor(clBlack);
    // Black one pixel down and right, then white over it: a shadowed title that reads on any
    // picture.
    C->TextOut(R.Left + 1, R.Top + 1, Text);
    C->Font()->SetColor(clWhite);
    C->TextOut(R.Left, R.Top, Text);
}

void TXIThnPanel::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FCheckBox = New<TXCheckBox>(this);
    FCheckBox->SetCaption(u"");
    // The box of thumbnails is the tab stop; its focused cell's check is
    // Space's.
    FCheckBox->SetTabStop(false);
    // Hidden at the origin until LoadData places it and shows it with optCheckBox.
    FCheckBox->SetBounds(0, 0, ScaleToDPI(13), ScaleToDPI(13));
    FCheckBox->SetVisible(false);
    FCheckBox->OnClick = [this](TObject*) { CheckBoxClicked(); };
    FCheckBox->SetParent(this);
    SetShowHint(true);
}

void TXIThnPanel::LoadData()
{
    inherited::LoadData();
    TXIThnPanels* Gear = ThnPanels();
    if (!Gear)
        return;
    const TRect Thumb = Gear->Geometry().ThumbRect;
    // Set 4 in from the thumbnail's corner and 13 wide, so it ends 17 in, in scaled units. A title
    // over the thumbnail starts 21 in: its own inset of 4 plus the 17 it skips.
    FCheckBox->SetBounds(Thumb.Left + ScaleToDPI(4), Thumb.Top + ScaleToDPI(4), ScaleToDPI(13), ScaleToDPI(13));
    FCheckBox->SetVisible(Gear->optCheckBox());
}

void TXIThnPanel::UpdateCheck()
{
    FCheckBox->SetChecked(Checked());
}

void TXIThnPanel::CheckBoxClicked()
{
    // Set only when the box and the item differ, so a click that leaves them equal tells the model
    // nothing.
    if (FCheckBox->Checked() != Checked())
        SetChecked(FCheckBox->Checked());
}

Integer TXIThnPanel::ButtonAt(Integer X, Integer Y)
{
    TXIThnPanels* Gear = ThnPanels();
    if (!Gear)
        return -1;
    // Right and bottom edges are outside; the first rectangle holding the point wins.
    const std::vector<TRect>& Rects = Gear->Geometry().ButtonRects;
    for (size_t I = 0; I < Rects.size(); ++I)
        if (X >= Rects[I].Left && X < Rects[I].Right && Y >= Rects[I].Top && Y < Rects[I].Bottom)
            return Integer(I);
    return -1;
}

Integer TXIThnPanel::GetHotHit(Integer X, Integer Y)
{
    const Integer Button = ButtonAt(X, Y);
    // Button 2 gives hit 32; 0 means no button.
    const Integer Hit = Button >= 0 ? 30 + Button : 0;
    TXIThnPanels* Gear = ThnPanels();
    // Showing the hint can run other code that frees the panel.
    TLifeWatch Watch(LifeMark());
    if (Button >= 0) {
        SetCursor(crXHPoint);
        TXSkinImagesBox* Box = Gear ? Gear->ButtonImages() : nullptr;
        // Only with the option on and a picture at that index in the gear's button images box, and
        // only when its name differs from the hint shown.
        if (Gear && Gear->optShowButtonsHint() && Box && Button < Box->Images()->Count())
            if (const String Name = Box->Images()->Items(Button)->DisplayName(); Name != Hint()) {
                // The button's name shows at once, not after the pause of a
                // control's hint: the pointer has been over the panel.
                Application->CancelHint();
                SetHint(Name);
                Application->ActivateHint(ClientToScreen({ X, Y }));
                if (Watch.Freed())
                    return 0;
            }
    } else {
        SetCursor(crDefault);
        // Off the buttons, any button name is taken down.
        if (!Hint().empty()) {
            SetHint(u"");
            Application->CancelHint();
        }
    }
    // Repainted only when the hot button changes, to draw its hot picture or the plain one again.
    if (Hit != FHotButton) {
        FHotButton = Hit;
        Invalidate();
    }
    return Hit;
}

Integer TXIThnPanel::GetLeftHit(Integer X, Integer Y)
{
    const Integer Button = ButtonAt(X, Y);
    // Same codes as GetHotHit, without the hint or the repaint.
    return Button >= 0 ? 30 + Button : 0;
}

void TXIThnPanel::CMMouseLeave(TMessage& Message)
{
    // The pointer has left, so no button stays hot.
    if (FHotButton != 0) {
        FHotButton = 0;
        Invalidate();
    }
}

void TXIThnPanel::Paint()
{
    // Scrolled out of sight: nothing of it shows, so nothing is decoded.
    if (Canvas()->ClipRect().IsEmpty())
        return;
    // Each step paints over the one before, so the focus frame comes last.
    inherited::Paint();
    TXIThnPanels* Gear = ThnPanels();
    auto* Item = DynamicCast<TXImageItem>(Data());
    if (!Gear || !Item)
        return;
    DrawThumbnail(Item, Gear->optKeepAspectRatio(), Gear->BgColor());
    DrawThumbnailBevel();
    DrawShadowedTitle(TitleText());
    PaintButtons();
    DrawFocusCell();
}

void TXIThnPanel::PaintButtons()
{
    TXIThnPanels* Gear = ThnPanels();
    // A copy, because the enable handler may remake the gear's geometry while the loop runs.
    const std::vector<TRect> Rects = Gear->Geometry().ButtonRects;
    TLifeWatch Watch(LifeMark());
    for (size_t I = 0; I < Rects.size(); ++I) {
        bool Enabled = true;
        if (Gear->OnItemButtonEnabled) {
            const TXThnButtonEnabledEvent Call = Gear->OnItemButtonEnabled;
            Call(this, Integer(I), Enabled);
            // Stops when the handler freed the panel or moved it to another gear.
            if (Watch.Freed() || ThnPanels() != Gear)
                return;
        }
        const bool Hot = FHotButton == 30 + Integer(I);
        // A missing hot or disabled picture falls back to the plain one; with no plain picture the
        // button is skipped.
        TXImageObject* Image = ThnButtonImage(Gear->ButtonBoxes(), Integer(I), Enabled, Hot);
        if (!Image)
            continue;
        // Icons give their best-fitting entry; other pictures are stretched.
        if (Image->IsIcon())
            DrawIconStream(Canvas(), Rects[I], Image->DataStream());
        else
            DrawImageObjectStretch(Canvas(), Rects[I], Image, XLanczosKernel());
    }
}

String TXITemplatePanel::TitleText()
{
    TXIThnPanels* Gear = ThnPanels();
    auto* Item = DynamicCast<TXTemplateItem>(Data());
    if (!Gear || !Item)
        return {};
    switch (Gear->TitleType()) {
    case tiID: return Item->DisplayName();
    // The caption in the current language; IDs show the display name, and other types take the
    // inherited titles.
    case tiTitle: return Item->Caption()->GetText(GetCurrentLgID(), true);
    default: return inherited::TitleText();
    }
}

void TXITemplatePanel::Paint()
{
    // An empty clip means the panel is out of sight, so nothing is decoded.
    if (Canvas()->ClipRect().IsEmpty())
        return;
    inherited::Paint();
    TXIThnPanels* Gear = ThnPanels();
    auto* Item = DynamicCast<TXTemplateItem>(Data());
    if (!Gear || !Item)
        return;
    // Themed: on the panel's own colour, without a bevel.
    const bool Themed = Gear->Themed();
    // Template pictures always keep their aspect ratio.
    DrawThumbnail(Item, true, Themed ? Gear->Colors(picItem) : Gear->BgColor());
    if (!Themed)
        DrawThumbnailBevel();
    DrawFocusCell();
    const TXThnGeometry& G = Gear->Geometry();
    TCanvas* C = Canvas();
    const String Title = TitleText();
    if (Title.empty())
        return;
    if (Gear->TitlePosition() != tpThn) {
        C->Brush()->SetStyle(bsClear);
        C->Font()->SetColor(Gear->Colors(picCaption));
        TRect Out;
        // Centred, with an ellipsis when too long.
        DrawTextInRect(C, G.TitleRect, Title, Out, false, fqDefault, xepEndEllipsis, false, taCenter, 2);
        // A title the ellipsis cuts shows whole as the panel's hint.
        const bool Cut = C->TextWidth(Title) > G.TitleRect.Width();
        SetShowHint(true);
        // The hint is set only when it changes: the whole title when cut, empty otherwise.
        if (Hint() != (Cut ? Title : String()))
            SetHint(Cut ? Title : String());
    } else {
        DrawShadowedTitle(Title);
    }
}
