#include "sorvane/wizard/XDR.Dlgs.FileTypes.h"
#include "framework/core/XCore.Interfaces.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "sorvane/carving/XDR.Classes.h"
#include "sorvane/engine/XDR.Engine.h"
#include "sorvane/carving/XDR.Work.P.h"

X_REGISTER_CLASS(TXDRFileTypesFrm)

namespace {

struct TColumn {
    const char16_t* CheckName;
    const char16_t* Caption;
    const char16_t* ViewName;
    Integer Left;
    std::span<const char16_t* const> Extensions;
    Integer Common; // how many lead the list as "Common"
};

const TColumn Columns[] = {
    { u"ImagesChk", u"Image file types", u"ImageTypesView", 12, ImageExtensions, 10 },
    { u"VideoChk", u"Video file types", u"VideoTypesView", 209, VideoExtensions, 4 },
    { u"AudioChk", u"Audio file types", u"AudioTypesView", 406, AudioExtensions, 2 },
};

// The published flag of an extension: ".jpg" is "_jpg".
String FlagOf(const String& Extension)
{
    String Name = Extension;
    for (auto& C : Name)
        if (C == u'.')
            C = u'_';
    return Name;
}

}

void TXDRFileTypesFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FFileTypesGroupBox = New<TXGroupBox>(this);
    FFileTypesGroupBox->SetName(u"FileTypesGroupBox");
    FFileTypesGroupBox->SetFrameStyle(xfsGroupBox);
    FFileTypesGroupBox->SetCaption(u"Select File Types");
    FFileTypesGroupBox->SetAlign(alClient);
    FFileTypesGroupBox->SetParent(this);
    Integer I = 0;
    for (const TColumn& C : Columns) {
        auto* Check = New<TXCheckBox>(this);
        Check->SetName(C.CheckName);
        Check->SetCaption(C.Caption);
        Check->SetBounds(C.Left, 28, 185, 17);
        Check->SetParent(FFileTypesGroupBox);
        auto* View = New<TXListView>(this);
        View->SetName(C.ViewName);
        View->SetBounds(C.Left, 50, 185, 268);
        View->SetAnchors({ akLeft, akTop, akBottom });
        View->SetCheckboxes(true);
        View->SetViewStyle(vsSmallIcon);
        View->SetRowSelect(true);
        View->SetColumnClick(false);
        View->SetAutoArrange(true);
        View->SetGroupView(true);
        const struct {
            Integer Id;
            const char16_t* Header;
        } Groups[] = { { 0, u"Common" }, { 1, u"Other" } };
        for (const auto& G : Groups) {
            TListGroup* Group = View->Groups()->Add();
            Group->SetGroupID(G.Id);
            Group->SetHeader(G.Header);
        }
        View->SetParent(FFileTypesGroupBox);
        Integer N = 0;
        for (const char16_t* Extension : C.Extensions) {
            TListItem* Item = View->Items()->Add();
            Item->SetCaption(Extension);
            Item->SetGroupID(N++ < C.Common ? 0 : 1);
        }
        FChecks[I] = Check;
        FViews[I++] = View;
    }
}

TXDRFileTypes* TXDRFileTypesFrm::FileTypes() const
{
    // The settings are reached through their published FileTypes, as the
    // data gear does.
    TXDREngine* E = Engine();
    if (!E || !E->DataGear || !E->DataGear->Settings)
        return nullptr;
    TObject* Ini = InterfaceToObject(E->DataGear->Settings.Get());
    const TPropInfo* Prop = Ini ? GetPropInfo(Ini, u"FileTypes") : nullptr;
    return Prop ? DynamicCast<TXDRFileTypes>(GetObjectProp(Ini, Prop)) : nullptr;
}

void TXDRFileTypesFrm::ShowFileTypes(TXDRFileTypes* Types)
{
    for (TXListView* View : FViews)
        for (Integer I = 0; I < View->Items()->Count(); ++I) {
            TListItem* Item = View->Items()->Item(I);
            bool Value = false;
            GetPropBool(Types, FlagOf(Item->Caption()), Value);
            Item->SetChecked(Value);
        }
    const char16_t* Kinds[] = { u"Images", u"Video", u"Audio" };
    for (Integer I = 0; I < 3; ++I) {
        bool Value = false;
        GetPropBool(Types, Kinds[I], Value);
        FChecks[I]->SetChecked(Value);
    }
}

void TXDRFileTypesFrm::TakeFileTypes(TXDRFileTypes* Types)
{
    Types->Clear();
    for (TXListView* View : FViews)
        for (Integer I = 0; I < View->Items()->Count(); ++I) {
            TListItem* Item = View->Items()->Item(I);
            SetPropText(Types, FlagOf(Item->Caption()), Item->Checked() ? u"True" : u"False");
        }
    const char16_t* Kinds[] = { u"Images", u"Video", u"Audio" };
    for (Integer I = 0; I < 3; ++I)
        SetPropText(Types, Kinds[I], FChecks[I]->Checked() ? u"True" : u"False");
}

void TXDRFileTypesFrm::ProcessInitDataNotification(IXNotification* Msg)
{
    inherited::ProcessInitDataNotification(Msg);
    if (TXDRFileTypes* Types = FileTypes())
        ShowFileTypes(Types);
}

void TXDRFileTypesFrm::ProcessUpdateDataNotification(IXNotification* Msg)
{
    inherited::ProcessUpdateDataNotification(Msg);
    if (!DynamicCast<TXDialogUpdatePageDataAspect>(Msg->GetAspect()))
        return;
    if (TXDRFileTypes* Types = FileTypes())
        TakeFileTypes(Types);
}
