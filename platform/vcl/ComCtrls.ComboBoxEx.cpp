/*
 * Keeps an owner-drawn combo box's entries in a TComboExItems collection, where each TComboExItem
 * holds a caption, picture indexes, an indent and a data pointer. Any item change reaches
 * TComboExItems::Update. The box then rebuilds its plain Items() list from the collection and
 * keeps the selected index while it still exists. DrawItem paints entries from the collection,
 * with the image list beside the caption. The item height is recomputed whenever the font or the
 * image list changes.
 */
#include "platform/vcl/ComCtrls.ComboBoxEx.h"
#include "platform/gdi/Canvas.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/win/Metrics.h"
#include <algorithm>

X_REGISTER_CLASS(TComboExItem)
X_REGISTER_CLASS(TComboExItems)
X_REGISTER_CLASS(TCustomComboBoxEx)
X_REGISTER_CLASS(TComboBoxEx)

X_MESSAGES(TCustomComboBoxEx)
{
    X_MESSAGE(CM_FONTCHANGED, CMFontChanged);
}

// ---- Items

void TComboExItem::SetCaption(const String& Value)
{
    FCaption = Value;
    // Setters store without comparing, so even an unchanged value makes the box rebuild its list.
    Changed(false);
}

void TComboExItem::SetImageIndex(Integer Value)
{
    FImageIndex = Value;
    Changed(false);
}

void TComboExItem::SetSelectedImageIndex(Integer Value)
{
    FSelectedImageIndex = Value;
    Changed(false);
}

void TComboExItem::SetOverlayImageIndex(Integer Value)
{
    FOverlayImageIndex = Value;
    Changed(false);
}

void TComboExItem::SetIndent(Integer Value)
{
    FIndent = std::max<Integer>(Value, 0);
    Changed(false);
}

void TComboExItem::SetData(void* Value)
{
    FData = Value;
    Changed(false);
}

void TComboExItem::Assign(TPersistent* Source)
{
    // A source of another class goes to the inherited Assign; a TComboExItem copies all six fields
    // directly, Data as the same pointer, and reports a single change.
    auto* Other = DynamicCast<TComboExItem>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    FCaption = Other->FCaption;
    FImageIndex = Other->FImageIndex;
    FSelectedImageIndex = Other->FSelectedImageIndex;
    FOverlayImageIndex = Other->FOverlayImageIndex;
    FIndent = Other->FIndent;
    FData = Other->FData;
    Changed(false);
}

void TComboExItems::Create(TCustomComboBoxEx* AOwner)
{
    FOwner = AOwner;
    // The item class given here is what makes the static casts in Add and Items hold.
    inherited::Create(TComboExItem::StaticClass());
}

TComboExItem* TComboExItems::AddItem(const String& Caption, Integer ImageIndex, Integer SelectedImageIndex,
    Integer OverlayImageIndex, Integer Indent, void* Data)
{
    BeginUpdate();
    TComboExItem* Item = Add();
    Item->SetCaption(Caption);
    Item->SetImageIndex(ImageIndex);
    Item->SetSelectedImageIndex(SelectedImageIndex);
    Item->SetOverlayImageIndex(OverlayImageIndex);
    Item->SetIndent(Indent);
    Item->SetData(Data);
    EndUpdate();
    return Item;
}

TPersistent* TComboExItems::GetOwner()
{
    return FOwner;
}

void TComboExItems::Update(TCollectionItem*)
{
    // Which item changed is ignored; the whole list is rebuilt.
    if (FOwner)
        FOwner->ItemsExChanged();
}

// ---- The box

void TCustomComboBoxEx::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FItemsEx.reset(New<TComboExItems>(this));
    SetStyle(csOwnerDrawFixed);
    UpdateItemHeight();
}

void TCustomComboBoxEx::BeforeDestruction()
{
    // Clearing the image list removes the free notification, so the list cannot notify a box that
    // is being destroyed.
    SetImages(nullptr);
    inherited::BeforeDestruction();
}

TCustomComboBoxEx::~TCustomComboBoxEx() = default;

void TCustomComboBoxEx::SetImages(TCustomImageList* Value)
{
    if (FImages == Value)
        return;
    if (FImages)
        FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (Value)
        Value->FreeNotification(this);
    UpdateItemHeight();
    Invalidate();
}

void TCustomComboBoxEx::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // The list is being destroyed, so the pointer is dropped without unsubscribing and the height
    // falls back to the text alone.
    if (Operation == opRemove && AComponent == FImages) {
        FImages = nullptr;
        UpdateItemHeight();
        Invalidate();
    }
}

void TCustomComboBoxEx::CMFontChanged(TMessage& Message)
{
    X_INHERITED_MESSAGE(Message);
    UpdateItemHeight();
}

void TCustomComboBoxEx::UpdateItemHeight()
{
    // A scratch bitmap's canvas measures without needing the box's window, and "Ag" spans ascent
    // and descent; text 15 high with 16-pixel pictures gives max(15, 16) + 2 = 18.
    TOwnedPtr<TBitmap> Measure(MakeOwned<TBitmap>());
    Measure->Canvas()->SetFont(FFont.get());
    const Integer Text = Measure->Canvas()->TextHeight(u"Ag");
    SetItemHeight(std::max(Text, FImages ? FImages->Height() : 0) + 2);
}

void TCustomComboBoxEx::ItemsExChanged()
{
    // Read before Clear drops the selection; an index past the new count, such as 4 with three
    // items left, ends as -1.
    const Integer Selected = ItemIndex();
    TStrings* Strings = Items();
    Strings->BeginUpdate();
    Strings->Clear();
    for (Integer I = 0; I < FItemsEx->Count(); ++I) {
        TComboExItem* Item = FItemsEx->Items(I);
        Strings->AddObject(Item->Caption(), static_cast<TObject*>(Item->Data()));
    }
    Strings->EndUpdate();
    // A change of an item keeps the selection where it stands.
    SetItemIndex(Selected < Strings->Count() ? Selected : -1);
    Invalidate();
}

void TCustomComboBoxEx::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State)
{
    // An OnDrawItem handler, or an index outside the collection such as -1, uses the inherited
    // drawing instead.
    if (OnDrawItem || Index < 0 || Index >= FItemsEx->Count()) {
        inherited::DrawItem(Index, Rect, State);
        return;
    }
    TCanvas* C = Canvas();
    C->SetFont(FFont.get());
    C->FillRect(Rect);
    TComboExItem* Item = FItemsEx->Items(Index);
    // The box shows its entry at the left edge; the list indents by level.
    const bool InBox = State.Contains(odComboBoxEdit);
    // A level is 10 pixels scaled by screen dpi over DefaultScreenDPI; at twice that dpi, indent 2
    // adds 40 pixels after the 2-pixel margin.
    Integer X =
        Rect.Left + 2 + (InBox ? 0 : Item->Indent() * MulDiv(10, GetScreenDeviceCaps(LOGPIXELSX), DefaultScreenDPI));
    const bool Selected = State.Contains(odSelected);
    // The box itself always shows the chosen item, so its selected picture.
    const bool Chosen = Selected || (InBox && Index == ItemIndex());
    const Integer Image = Chosen && Item->SelectedImageIndex() >= 0 ? Item->SelectedImageIndex() : Item->ImageIndex();
    if (FImages) {
        // An index outside the list draws nothing, but the caption still moves past the picture
        // column so captions line up.
        if (Image >= 0 && Image < FImages->Count()) {
            const Integer Y = Rect.Top + (Rect.Height() - FImages->Height()) / 2;
            FImages->Draw(C, X, Y, Image, FEnabled);
            if (Item->OverlayImageIndex() >= 0)
                FImages->Draw(C, X, Y, Item->OverlayImageIndex(), FEnabled);
        }
        X += FImages->Width() + 4;
    }
    DrawControlText(C, Item->Caption(), { X, Rect.Top, Rect.Right, Rect.Bottom },
        !FEnabled      ? clGrayText
            : Selected ? clHighlightText
                       : clWindowText);
}
