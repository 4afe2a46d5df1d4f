/*
 * Keeps the program's skins: a global list and the application skin, made when the unit starts and
 * freed when it ends, with lookup by name falling back to the application skin. Registering a skin
 * reskins every open form, which gets XM_SKINCHANGED, then its skin components reapply their skin
 * and its controls are notified. Skin components hold their skin data through free notifications,
 * so freeing the data clears their pointer. Skin data also paints and hit-tests a form's
 * non-client area through the window's device context.
 */
#include "framework/graphics/XSkin.h"
#include "framework/core/XSpark.App.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/rtl/Units.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowTree.h"

X_REGISTER_CLASS(TXSkinData)
X_REGISTER_CLASS(TXSkinDataList)
X_REGISTER_CLASS(TXSkinList)
X_REGISTER_CLASS(TXSkinComponent)
X_REGISTER_CLASS(TXSkinGraphicControl)
X_REGISTER_CLASS(TXSkinCustomControl)

X_PUBLISHED(TXSkinData)
{
    // The default matches the value TXSkinData::Create sets.
    X_PROP(PaintType, PaintType, SetPaintType).Default(ptSkin);
}

X_PUBLISHED(TXSkinComponent)
{
    X_PROP(SkinDataName, SkinDataName, SetSkinDataName);
}

X_MESSAGES(TXSkinGraphicControl)
{
    X_MESSAGE(CM_MOUSEENTER, CMMouseEnter);
    X_MESSAGE(CM_MOUSELEAVE, CMMouseLeave);
    X_MESSAGE(XM_SKINCHANGED, XMSkinChanged);
}

X_MESSAGES(TXSkinCustomControl)
{
    X_MESSAGE(CM_MOUSEENTER, CMMouseEnter);
    X_MESSAGE(CM_MOUSELEAVE, CMMouseLeave);
    X_MESSAGE(XM_SKINCHANGED, XMSkinChanged);
}

namespace XSkin {
X_REGISTER_CLASS_AS(TXSkin, u"XSkin.TXSkin")
}

namespace {

TXSkinList* GSkinList = nullptr;
XSkin::TXSkin* GAppSkin = nullptr;

constexpr const char16_t* AppSkinName = u"xAppSkin";

void InitSkins()
{
    GSkinList = New<TXSkinList>();
    GAppSkin = New<XSkin::TXSkin>(nullptr);
    // This must come after the list is made, because RegisterAs does nothing while the list is
    // null.
    XSkin::TXSkin::RegisterAs(GAppSkin, AppSkinName);
}

void DoneSkins()
{
    // The application skin is freed before the list it is registered in.
    FreeAndNil(GAppSkin);
    FreeAndNil(GSkinList);
}

TXSkinData* FindInFormSkin(TCustomForm* Form, const String& Name, TClass Class)
{
    IPtr<IXSkinnedForm> Skinned = Supports<IXSkinnedForm>(Form);
    // A form that does not support IXSkinnedForm, or that has no skin, gives null.
    if (!Skinned)
        return nullptr;
    XSkin::TXSkin* Skin = Skinned->GetFormSkin();
    return Skin ? Skin->FindSkinData(Name, Class) : nullptr;
}

}

X_UNIT(XSkin, "XSkin", ({ "XSpark.VCL" }), &InitSkins, &DoneSkins)

// ---- TXSkinData ----

void TXSkinData::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FPaintType = ptSkin;
}

HRGN TXSkinData::CreateRegion(TControl* Control, bool Rounded)
{
    // A region is made only when it is rounded and there is a control; otherwise the result is
    // null.
    return Rounded && Control ? CreateRoundedBoundsRegion(Control) : nullptr;
}

HRGN CreateRoundedBoundsRegion(TControl* Control)
{
    std::vector<pixman_box32_t> Boxes;
    AppendRoundedBoundsBoxes(Control, TPoint { 0, 0 }, Boxes);
    return CreateBoxesRgn(Boxes);
}

void AppendRoundedBoundsBoxes(TControl* Control, TPoint At, std::vector<pixman_box32_t>& Boxes)
{
    const TRect R = Control->BoundsRect();
    const Integer Corner = ScaleToDPI(3);
    // The right and bottom edges are extended by one pixel, the corners are 3 pixels scaled to
    // DPI, and the boxes are shifted by At.
    AppendRoundRectBoxes(R.Left + At.X, R.Top + At.Y, R.Right + 1 + At.X, R.Bottom + 1 + At.Y, Corner, Corner, Boxes);
}

void TXSkinData::NCPaint(TXSkinData* SkinData, TCustomForm* Form)
{
    if (!SkinData || !Form)
        return;
    const HWND Wnd = Form->Handle();
    RECT Window {};
    if (!GetWindowRect(Wnd, &Window))
        return;
    struct TDCHolder {
        HWND Wnd;
        HDC Dc;
        ~TDCHolder()
        {
            if (Dc)
                ReleaseDC(Wnd, Dc);
        }
    } Holder { Wnd, GetWindowDC(Wnd) };
    // From here on the holder releases the context on every return.
    if (!Holder.Dc)
        return;
    // The client area in window coordinates is left out.
    const TPoint Origin = Form->ClientOrigin();
    // The window context's origin is the window's top-left corner, so the client origin is
    // measured from there.
    const Integer Left = Origin.X - Window.left;
    const Integer Top = Origin.Y - Window.top;
    IntersectClipRect(Holder.Dc, 0, 0, Window.right - Window.left, Window.bottom - Window.top);
    ExcludeClipRect(Holder.Dc, Left, Top, Left + Form->ClientWidth(), Top + Form->ClientHeight());
    // Made after the context's holder, the canvas lets go of it first.
    TOwnedPtr<TControlCanvas> Canvas(MakeOwned<TControlCanvas>());
    Canvas->SetHandle(Holder.Dc);
    SkinData->PaintNonClient(Form, Canvas.get());
}

void TXSkinData::NCHitTest(TXSkinData* SkinData, TCustomForm* Form, TMessage& Message)
{
    if (!SkinData || !Form)
        return;
    RECT Window {};
    if (!GetWindowRect(Form->Handle(), &Window))
        return;
    // The message gives screen coordinates, which are made relative to the window's top-left
    // corner as NCPaint draws. An early return leaves Message.Result untouched.
    const TPoint P { GET_X_LPARAM(Message.LParam) - Window.left, GET_Y_LPARAM(Message.LParam) - Window.top };
    Message.Result = SkinData->HitTestNonClient(Form, P);
}

// ---- XSkin::TXSkin ----

namespace XSkin {

void TXSkin::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FState = 0;
    FSkinData.reset(New<TXSkinDataList>());
    FImages.reset(New<TXSkinImagesList>(false));
}

void TXSkin::BeforeDestruction()
{
    FState = 0;
    inherited::BeforeDestruction();
}

TXSkinData* TXSkin::FindSkinData(const String& Name, TClass Class) const
{
    for (Integer I = 0; I < FSkinData->Count(); ++I) {
        TXSkinData* Data = FSkinData->Items(I);
        // The first match in list order is returned; null entries are skipped, and a subclass of
        // Class also matches.
        if (Data && Data->InheritsFrom(Class) && Data->Name() == Name)
            return Data;
    }
    return nullptr;
}

Integer TXSkin::AddSkinData(TXSkinData* SkinData)
{
    return FSkinData->AddUnique(SkinData);
}

void TXSkin::RegisterAs(TXSkin* Skin, const String& Name)
{
    if (!Skin || !GSkinList)
        return;
    Skin->FSkinName = Name;
    // Listed once: a second entry would outlive the skin's free
    // notification.
    GSkinList->Remove(Skin);
    // The loop runs backwards so that deleting an entry skips none. Any other skin of the same
    // name is dropped, so the name finds only this skin.
    for (Integer I = GSkinList->Count() - 1; I >= 0; --I)
        if (GSkinList->Items(I)->SkinName() == Name)
            GSkinList->Delete(I);
    GSkinList->Add(Skin);
    ReskinAllForms();
}

}

TXSkinList* SkinList()
{
    return GSkinList;
}

XSkin::TXSkin* AppSkin()
{
    return GAppSkin;
}

XSkin::TXSkin* FindSkinExact(const String& Name)
{
    if (!GSkinList)
        return nullptr;
    for (Integer I = 0; I < GSkinList->Count(); ++I)
        if (XSkin::TXSkin* Skin = GSkinList->Items(I); Skin->SkinName() == Name)
            return Skin;
    return nullptr;
}

XSkin::TXSkin* FindSkin(const String& Name)
{
    XSkin::TXSkin* Skin = FindSkinExact(Name);
    // An unknown name gives the application skin, which is null before the unit starts and after
    // it ends.
    return Skin ? Skin : GAppSkin;
}

void ReskinAllForms()
{
    if (!Screen)
        return;
    // The forms and their life marks are taken first, because handling XM_SKINCHANGED can free
    // forms. Freed forms are skipped, and each form is checked again after Perform before the
    // broadcast.
    std::vector<TCustomForm*> Forms;
    TLifeWatches Watches;
    for (Integer I = 0; I < Screen->FormCount(); ++I) {
        Forms.push_back(Screen->Forms(I));
        Watches.Add(Forms.back()->LifeMark());
    }
    for (size_t I = 0; I < Forms.size(); ++I) {
        if (Watches.Freed(I))
            continue;
        Forms[I]->Perform(XM_SKINCHANGED);
        if (!Watches.Freed(I))
            BroadcastSkinChanged(Forms[I]);
    }
}

bool ApplySkinComponents(TControl* Owner)
{
    if (!Owner)
        return false;
    // ApplySkin can free other components or the owner itself. The answer false tells the caller
    // the owner is gone, so the caller stops using it.
    TLifeWatch OwnerWatch(Owner->LifeMark());
    std::vector<TXSkinComponent*> Skinned;
    TLifeWatches Watches;
    for (Integer I = 0; I < Owner->ComponentCount(); ++I)
        if (auto* C = DynamicCast<TXSkinComponent>(Owner->Components(I))) {
            Skinned.push_back(C);
            Watches.Add(C->LifeMark());
        }
    for (size_t I = 0; I < Skinned.size(); ++I) {
        if (Watches.Freed(I))
            continue;
        Skinned[I]->ApplySkin();
        if (OwnerWatch.Freed())
            return false;
    }
    return true;
}

void BroadcastSkinChanged(TWinControl* Form)
{
    // Controls are notified only when the form survived its components' ApplySkin.
    if (Form && ApplySkinComponents(Form))
        Form->NotifyControls(XM_SKINCHANGED);
}

TXSkinData* FindFormSkinData(TControl* Control, const String& Name, TClass Class)
{
    // This looks in the control's parent form, while FindGroupSkinData looks in the component's
    // owner form.
    return FindInFormSkin(FindParentForm(Control), Name, Class);
}

TXSkinData* FindGroupSkinData(TComponent* Component, const String& Name, TClass Class)
{
    return FindInFormSkin(FindOwnerForm(Component), Name, Class);
}

// ---- TXSkinComponent ----

void TXSkinComponent::SetSkinDataName(const String& Value)
{
    // The same name is not applied again.
    if (Value == FSkinDataName)
        return;
    FSkinDataName = Value;
    ApplySkin();
}

void TXSkinComponent::BindSkinData(TXSkinData* Value)
{
    // The old data's notification is removed only when the data changes, so binding the same data
    // again keeps it.
    if (FSkinData && FSkinData != Value)
        FSkinData->RemoveFreeNotification(this);
    FSkinData = Value;
    if (Value)
        Value->FreeNotification(this);
    // Nothing is applied while the component is being destroyed.
    if (!ComponentState().Contains(csDestroying))
        SkinDataChanged();
}

void TXSkinComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // Freed skin data is cleared here so that no dangling pointer is left.
    if (Operation == opRemove && AComponent == FSkinData) {
        FSkinData = nullptr;
        if (!ComponentState().Contains(csDestroying))
            SkinDataChanged();
    }
}

// ---- skinned controls ----

void XDetail::DrawSkinDesignOutline(TCanvas* Canvas, const TRect& R)
{
    // Dashes of three pixels with gaps of three, round the rectangle.
    constexpr Integer Dash = 3;
    Canvas->Pen()->SetColor(clBlack);
    auto Dashes = [&](TPoint From, Integer DX, Integer DY, Integer Length) {
        // For a length of 8 the dashes cover 0..3 and 6..8, with the last one cut to 2 by the min.
        for (Integer At = 0; At < Length; At += 2 * Dash) {
            const Integer N = std::min(Dash, Length - At);
            Canvas->MoveTo(From.X + DX * At, From.Y + DY * At);
            Canvas->LineTo(From.X + DX * (At + N), From.Y + DY * (At + N));
        }
    };
    const Integer W = R.Width(), H = R.Height();
    // An empty rectangle draws nothing. The top and left runs both start at the top-left corner.
    if (W <= 0 || H <= 0)
        return;
    Dashes({ R.Left, R.Top }, 1, 0, W);
    Dashes({ R.Left, R.Bottom - 1 }, 1, 0, W);
    Dashes({ R.Left, R.Top }, 0, 1, H);
    Dashes({ R.Right - 1, R.Top }, 0, 1, H);
}
