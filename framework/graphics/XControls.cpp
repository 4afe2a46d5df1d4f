/*
 * Implements picture-carrying hit area items and their collections, the four-width border set,
 * lookup in the skin images list, and helpers that move controls and keep number edits in step. An
 * image area item creates its picture in Init. The variant with sub-areas also owns an area
 * collection. Both copy these in AssignFrom before the inherited copy. Every TXBorders width
 * change goes through SetWidth, inside a ChangeCount bracket. The edit helpers rewrite an edit's
 * text only when its number differs.
 */
#include "framework/graphics/XControls.h"
#include "framework/core/XSpark.App.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include <algorithm>
#include <climits>
#include <cmath>

X_REGISTER_CLASS(TXHitImageAreaItem)
X_REGISTER_CLASS(TXHitImageAreasItem)
X_REGISTER_CLASS(TXImageAreaCollection)
X_REGISTER_CLASS(TXBorders)
X_REGISTER_CLASS(TXSkinImagesBox)
X_REGISTER_CLASS(TXSkinImagesList)

namespace XControls {
// Registered under a name qualified by the namespace, not under the bare class name.
X_REGISTER_CLASS_AS(TXAreaCollection, u"XControls.TXAreaCollection")
X_PUBLISHED(TXAreaCollection)
{
    XDetail::DefineAreaEvents(D);
}
}

X_PUBLISHED(TXImageAreaCollection)
{
    XDetail::DefineAreaEvents(D);
}

X_PUBLISHED(TXBorders)
{
    X_PROP(Left, Left, SetLeft).Default(0);
    X_PROP(Top, Top, SetTop).Default(0);
    X_PROP(Right, Right, SetRight).Default(0);
    X_PROP(Bottom, Bottom, SetBottom).Default(0);
}

X_PUBLISHED(TXSkinImagesBox)
{
    X_PROP(ImagesName, ImagesName, SetImagesName);
}

// ---- image area items ----

void TXHitImageAreaItem::Init()
{
    inherited::Init();
    // A picture is made only when none exists yet, so a repeated Init keeps the current picture.
    if (!FImage)
        FImage.reset(New<TXImageObject>()); // counting off: the item frees it
}

bool TXHitImageAreaItem::AssignFrom(TPersistent* Source)
{
    // FImage is used without a null check, so Init must have run before any assignment.
    if (auto* Other = DynamicCast<TXHitImageAreaItem>(Source))
        FImage->Assign(Other->FImage.get());
    else
        FImage->Clear();
    return inherited::AssignFrom(Source);
}

void TXHitImageAreasItem::Init()
{
    inherited::Init();
    if (!FAreas)
        FAreas.reset(New<XControls::TXAreaCollection>(this, TXHitImageAreaItem::StaticClass()));
}

bool TXHitImageAreasItem::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXHitImageAreasItem>(Source))
        FAreas->Assign(Other->FAreas.get());
    else
        FAreas->Clear();
    return inherited::AssignFrom(Source);
}

void TXImageAreaCollection::Create(TPersistent* AOwner, TClass AItemClass)
{
    // A null class, or one outside the image area item line, falls back to TXHitImageAreaItem.
    // Asking for plain TXHitAreaItem still gives image area items, so the static cast in GetItem
    // holds.
    const bool Fits = AItemClass && AItemClass->InheritsFrom(TXHitImageAreaItem::StaticClass());
    inherited::Create(AOwner, Fits ? AItemClass : TXHitImageAreaItem::StaticClass());
}

void TXImageAreaCollection::CreateOwned(TPersistent* AOwner)
{
    Create(AOwner, TXHitImageAreaItem::StaticClass());
}

// ---- TXBorders ----

void TXBorders::Clear()
{
    inherited::Clear();
    for (Integer I = 0; I < 4; ++I)
        SetWidth(I, 0);
}

bool TXBorders::AssignFrom(TPersistent* Source)
{
    // The widths are copied straight into FWidths, not through SetWidth, so the copy itself enters
    // no ChangeCount bracket.
    if (auto* Other = DynamicCast<TXBorders>(Source))
        FWidths = Other->FWidths;
    return inherited::AssignFrom(Source);
}

Word TXBorders::GetWidth(Integer Index) const
{
    return Index >= 0 && Index < 4 ? FWidths[Index] : 0;
}

void TXBorders::SetWidth(Integer Index, Word Value)
{
    // A bad index or an unchanged value returns before ChangeCount is entered, so neither counts
    // as a change.
    if (Index < 0 || Index >= 4 || FWidths[Index] == Value)
        return;
    ChangeCount.Enter();
    FWidths[Index] = Value;
    ChangeCount.Leave();
}

TRect TXBorders::GetRect(Integer Width, Integer Height) const
{
    // Example: a 100 x 50 rectangle with all widths 6 gives (6, 6, 94, 44).
    return { Left(), Top(), Width - Right(), Height - Bottom() };
}

void TXBorders::ScaleToScreenDpi()
{
    // One change for the four widths. A width past 16 bits at a very high
    // DPI stays at the largest one rather than wrapping to a small one.
    ChangeCount.Enter();
    for (Integer I = 0; I < 4; ++I)
        SetWidth(I, Word(std::clamp(ScaleToDPI(FWidths[I]), 0, 0xFFFF)));
    ChangeCount.Leave();
}

HRGN TXBorders::CreateBordersRegion(Integer Width, Integer Height) const
{
    std::vector<pixman_box32_t> Boxes;
    AppendBordersBoxes(Width, Height, Boxes);
    return CreateBoxesRgn(Boxes);
}

void TXBorders::AppendBordersBoxes(Integer Width, Integer Height, std::vector<pixman_box32_t>& Boxes) const
{
    // Each strip's corners put in order, as CreateRectRgn does.
    auto AddStrip = [&Boxes](Integer L, Integer T, Integer R, Integer B) {
        Boxes.push_back({ std::min(L, R), std::min(T, B), std::max(L, R), std::max(T, B) });
    };
    // A zero width adds no strip. The strips overlap at the corners: with Left 6 and Top 4 on 100
    // x 50, the boxes (0,0,6,50) and (0,0,100,4) both cover (0,0,6,4).
    if (Left() != 0)
        AddStrip(0, 0, Left(), Height);
    if (Top() != 0)
        AddStrip(0, 0, Width, Top());
    if (Right() != 0)
        AddStrip(Width - Right(), 0, Width, Height);
    if (Bottom() != 0)
        AddStrip(0, Height - Bottom(), Width, Height);
}

// ---- skin images ----

TXSkinImagesBox* TXSkinImagesList::FindByName(const String& Name) const
{
    // Null entries are skipped, and the first match wins when names repeat.
    for (Integer I = 0; I < Count(); ++I)
        if (TXSkinImagesBox* Box = Items(I); Box && Box->ImagesName() == Name)
            return Box;
    return nullptr;
}

// ---- control utilities ----

void OffsetControl(TControl* Control, Integer DX, Integer DY)
{
    Control->SetBounds(Control->Left() + DX, Control->Top() + DY, Control->Width(), Control->Height());
}

void GrowControl(TControl* Control, Integer DW, Integer DH)
{
    Control->SetBounds(Control->Left(), Control->Top(), Control->Width() + DW, Control->Height() + DH);
}

Integer ReadEditInt(TCustomEdit* Edit, Integer Default, Integer Min, Integer Max)
{
    const String Text = Edit->Text();
    // std::max(Min, Max) gives Min when Max is below Min. Example: the text "250" with the range
    // 0..100 gives 100, and the edit is rewritten to "100".
    const Integer Value = std::clamp(StrToIntDef(Text, Default), Min, std::max(Min, Max));
    const String Shown = IntToStr(Value);
    if (Text != Shown)
        Edit->SetText(Shown);
    return Value;
}

void SetEditNumber(TCustomEdit* Edit, Integer Default, float Value)
{
    if (!std::isfinite(Value))
        return;
    // Rounded as the edit shows it: an edit showing the number keeps its
    // text (and its caret) even when Value has a fraction.
    const double Rounded = std::nearbyint(std::clamp<double>(Value, INT32_MIN, INT32_MAX));
    const auto Number = Integer(Rounded);
    if (StrToIntDef(Edit->Text(), Default) != Number)
        Edit->SetText(IntToStr(Number));
}

void SetEditScaled(TCustomEdit* Edit, Integer Default, float Value, float Factor)
{
    // The product is taken in float: Value 0.5 with Factor 100 shows 50.
    SetEditNumber(Edit, Default, Value * Factor);
}
