/*
 * Implements the hit image, the glyph skin data classes, the glyph group and its glyphs. A hit
 * image keeps its own copy of a hit area; on a click it lets that item act, or else schedules
 * OnCommand with the monitor under the cursor. A glyph joins a group through AddMember and free
 * notification, and the group keeps its members without owning them. When the group's skin data
 * changes, every member forgets its cached image index, and its next Paint looks the index up by
 * name through the group. Each paint hands the group's skin data a paint state made from the
 * glyph's enabled, hot and check states.
 */
#include "framework/graphics/XImageCtrls.h"
#include "framework/core/XCore.Errors.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/graphics/XMedia.Resample.h"
#include "platform/win/Input.h"

X_REGISTER_CLASS(TXHitImage)
X_REGISTER_CLASS(TXCustomGlyphGroupSkinData)
X_REGISTER_CLASS(TXGlyphGroupSkinData)
X_REGISTER_CLASS(TXLayerGlyphGroupSkinData)
X_REGISTER_CLASS(TXLayerGlyphButtonGroupSkinData)
X_REGISTER_CLASS(TXGlyphGroup)
X_REGISTER_CLASS(TXGlyph)

X_PUBLISHED(TXHitImage)
{
    X_EVENT(OnCommand, OnCommand);
}

X_PUBLISHED(TXGlyphGroupSkinData)
{
    X_PROP_READONLY(ImageData, ImageData);
}

X_PUBLISHED(TXLayerGlyphGroupSkinData)
{
    X_PROP_READONLY(ImageData, ImageData);
}

X_PUBLISHED(TXLayerGlyphButtonGroupSkinData)
{
    X_PROP_READONLY(TextColor, TextColor);
}

X_PUBLISHED(TXGlyphGroup)
{
    X_PROP(SkinData, GlyphSkinData, SetSkinData);
    X_PROP(Width, Width, SetWidth).Default(24);
    X_PROP(Height, Height, SetHeight).Default(24);
    X_PROP(Toggle, Toggle, SetToggle).Default(false);
    X_PROP(Exclusive, Exclusive, SetExclusive).Default(false);
}

X_PUBLISHED(TXGlyph)
{
    X_PROP(CheckState, CheckState, SetCheckState).Default(cstOff);
    X_PROP(Group, Group, SetGroup);
    X_PROP(ImageName, ImageName, SetImageName);
}

namespace {

// The image at Index of Box; null when either is missing or out of range.
TXImageObject* BoxImage(TXSkinImagesBox* Box, Integer Index)
{
    // An index of -1, such as a glyph whose name was not found, lands here too and draws nothing.
    if (!Box || Index < 0 || Index >= Box->Images()->Count())
        return nullptr;
    return Box->Images()->Items(Index)->ImageData();
}

Integer IndexInBox(TXSkinImagesBox* Box, const String& Name)
{
    // A missing box gives -1, the same as a name that is not found.
    return Box ? Box->Images()->IndexOfName(Name) : -1;
}

}

// ---- hit image ----

void TXHitImage::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The image owns this item, so SetHitArea copies the area into it and never keeps the area
    // itself.
    FHitItem.reset(New<TXHitImageAreaItem>(nullptr));
}

void TXHitImage::SetHitArea(TXHitAreaItem* Area)
{
    // A null area leaves the cursor, hint, item and picture as they were.
    if (!Area)
        return;
    SetCursor(Area->Cursor());
    SetHint(Area->Hint());
    FHitItem->Assign(Area);
    AssignImage(FHitItem->Image());
}

void TXHitImage::Click()
{
    // The watch is taken before OnClick because a handler may free the control; every later step
    // checks it first.
    TLifeWatch Watch(LifeMark());
    inherited::Click();
    if (Watch.Freed())
        return;
    // The cursor is read at the click, before the 50 ms delay, so the command goes to the monitor
    // that was clicked on; a point off every monitor falls back to the primary one.
    POINT P {};
    GetCursorPos(&P);
    const Integer Monitor = GetPointMonitorIndex(P, MONITOR_DEFAULTTOPRIMARY);
    // A true result from Execute means the item acted itself. Freed is checked again because
    // Execute may have freed the control.
    if (FHitItem->Execute() || Watch.Freed() || !OnCommand)
        return;
    ScheduleCommand(50, Monitor, FHitItem->Hit(), OnCommand, FHitItem->DisplayName(), FHitItem->Command(),
        FHitItem->Args());
}

// ---- glyph skin data ----

void TXGlyphGroupSkinData::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FImageData.reset(New<TXGlyphImageData>(nullptr));
}

void TXGlyphGroupSkinData::PaintGlyph(TControl* Control, TCanvas* Canvas, TXPaintState State, Integer GlyphIndex,
    const TRect& Rect)
{
    // The box of the given state supplies the image, so a state with no box or too short a box
    // draws nothing.
    if (TXImageObject* Image = BoxImage(FImageData->Images(State), GlyphIndex))
        DrawImageObjectStretch(Canvas, Rect, Image, XLanczosKernel());
}

Integer TXGlyphGroupSkinData::IndexOfImage(const String& Name)
{
    // Only the cstOff box is searched, and the index it gives is then used in every state's box.
    return IndexInBox(FImageData->Images(cstOff), Name);
}

void TXLayerGlyphGroupSkinData::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FImageData.reset(New<TXLayerGlyphImageData>(nullptr));
}

void TXLayerGlyphGroupSkinData::PaintGlyph(TControl* Control, TCanvas* Canvas, TXPaintState State, Integer GlyphIndex,
    const TRect& Rect)
{
    // A broken picture stops the rest of this paint without the error leaving it.
    XGuarded(xecNone, false, [&] {
        // The background goes first so that the glyph is drawn over it.
        if (TXImageObject* Background = BoxImage(FImageData->Images(), FImageData->ImageIndex(State)))
            DrawImageObjectStretch(Canvas, Rect, Background, XLanczosKernel());
        TXImageObject* Glyph = BoxImage(FImageData->GlyphImages(), GlyphIndex);
        if (!Glyph)
            return;
        if (Control->Enabled())
            DrawImageObjectStretch(Canvas, Rect, Glyph, XLanczosKernel());
        else
            DrawImageObjectOpacity(Canvas, Rect, 127, XLanczosKernel(), Glyph);
    });
}

Integer TXLayerGlyphGroupSkinData::IndexOfImage(const String& Name)
{
    return IndexInBox(FImageData->GlyphImages(), Name);
}

void TXLayerGlyphButtonGroupSkinData::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FTextColor.reset(New<TXColorData>());
}

void TXLayerGlyphButtonGroupSkinData::PaintText(TControl* Control, TCanvas* Canvas, TXPaintState State,
    const String& Text, const TRect& Rect)
{
    // With a clear brush, only the text is drawn and the background under it stays.
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->Font()->SetColor(FTextColor->Colors(State));
    TRect Out;
    DrawTextInRect(Canvas, Rect, Text, Out, false, fqDefault, xepNone, false, taCenter, 2);
}

// ---- group ----

void TXGlyphGroup::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The false flag means the list does not own its glyphs; a glyph that is freed removes itself.
    FMembers.reset(New<TXComponentList<TXGlyph>>(false));
    // ApplySkin uses this name to find the skin data in the owner form's skin.
    SetSkinDataName(u"GlyphGroup");
}

void TXGlyphGroup::BeforeDestruction()
{
    // The members hear of it through their free notification and let go.
    FMembers->Clear();
    inherited::BeforeDestruction();
}

TXCustomGlyphGroupSkinData* TXGlyphGroup::GlyphSkinData() const
{
    return static_cast<TXCustomGlyphGroupSkinData*>(SkinData());
}

void TXGlyphGroup::SetSkinData(TXCustomGlyphGroupSkinData* Value)
{
    BindSkinData(Value);
}

void TXGlyphGroup::AddMember(TXGlyph* Glyph)
{
    FMembers->AddUnique(Glyph);
}

void TXGlyphGroup::RemoveMember(TXGlyph* Glyph)
{
    FMembers->Remove(Glyph);
}

void TXGlyphGroup::ApplySkin()
{
    // With no name, skin data that was set directly survives a skin change.
    if (SkinDataName().empty())
        return;
    SetSkinData(static_cast<TXCustomGlyphGroupSkinData*>(
        FindGroupSkinData(this, SkinDataName(), TXCustomGlyphGroupSkinData::StaticClass())));
}

void TXGlyphGroup::SkinDataChanged()
{
    // Each member only forgets its index here; the lookup waits for that member's next Paint.
    for (Integer I = 0; I < FMembers->Count(); ++I) {
        FMembers->Items(I)->ResetImageIndex();
        FMembers->Items(I)->Invalidate();
    }
}

Integer TXGlyphGroup::IndexOfImage(const String& Name)
{
    TXCustomGlyphGroupSkinData* Data = GlyphSkinData();
    return Data ? Data->IndexOfImage(Name) : -1;
}

void TXGlyphGroup::UncheckOthers(TXGlyph* Glyph)
{
    // The glyph going on is skipped. The others are set to cstOff, not cstOn, so the call cannot
    // recurse.
    for (Integer I = 0; I < FMembers->Count(); ++I)
        if (FMembers->Items(I) != Glyph)
            FMembers->Items(I)->SetCheckState(cstOff);
}

// ---- glyph ----

void TXGlyph::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // 24 by 24 matches the group's default size; the group's Width and Height are not applied
    // here.
    SetBounds(Left(), Top(), 24, 24);
}

void TXGlyph::BeforeDestruction()
{
    // The glyph leaves the list and drops the notification, so the group keeps no pointer to a
    // freed glyph.
    if (FGroup) {
        FGroup->RemoveMember(this);
        FGroup->RemoveFreeNotification(this);
        FGroup = nullptr;
    }
    inherited::BeforeDestruction();
}

void TXGlyph::SetCheckState(TXButtonState Value)
{
    if (Value == FCheckState)
        return;
    // The others go off before this one is marked on.
    if (FGroup && FGroup->Exclusive() && Value == cstOn)
        FGroup->UncheckOthers(this);
    FCheckState = Value;
    Invalidate();
}

void TXGlyph::SetGroup(TXGlyphGroup* Value)
{
    if (Value == FGroup)
        return;
    if (FGroup) {
        FGroup->RemoveMember(this);
        FGroup->RemoveFreeNotification(this);
    }
    FGroup = Value;
    if (Value) {
        Value->FreeNotification(this);
        Value->AddMember(this);
    }
    // The cached index came from the old group's skin data.
    ResetImageIndex();
    Invalidate();
}

void TXGlyph::SetImageName(const String& Value)
{
    if (Value == FImageName)
        return;
    FImageName = Value;
    ResetImageIndex();
    Invalidate();
}

void TXGlyph::Click()
{
    if (FGroup) {
        // Exclusive wins over Toggle. Clicking a glyph that is already on in such a group leaves
        // it on.
        if (FGroup->Exclusive())
            SetCheckState(cstOn);
        else if (FGroup->Toggle())
            SetCheckState(FCheckState == cstOn ? cstOff : cstOn);
    }
    // The state changes before OnClick, so the handler sees the new state.
    inherited::Click();
}

void TXGlyph::Paint()
{
    inherited::Paint();
    TXCustomGlyphGroupSkinData* Data = FGroup ? FGroup->GlyphSkinData() : nullptr;
    if (!Data)
        return;
    // A broken picture leaves the glyph as the base painted it.
    XGuarded(xecNone, false, [&] {
        // A name that is not found keeps -1, so it is looked up again on each paint.
        if (FImageIndex < 0 && !FImageName.empty())
            FImageIndex = FGroup->IndexOfImage(FImageName);
        Data->PaintGlyph(this, Canvas(), GetCheckedPaintState(Enabled(), Hot(), FCheckState), FImageIndex,
            ClientRect());
    });
}

void TXGlyph::DoMouseEnter()
{
    // Repaints so the hot state shows.
    Invalidate();
    inherited::DoMouseEnter();
}

void TXGlyph::DoMouseLeave()
{
    Invalidate();
    inherited::DoMouseLeave();
}

void TXGlyph::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // The group is being freed, so only the pointer is dropped; RemoveMember is not called on it.
    if (Operation == opRemove && AComponent == FGroup) {
        FGroup = nullptr;
        ResetImageIndex();
    }
}
