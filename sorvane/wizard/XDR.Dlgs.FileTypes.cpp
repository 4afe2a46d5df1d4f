/*
 * Builds the file type page: three columns side by side for image, video and audio types. Each
 * column has a check box for the whole kind above a checked list of extensions, split into a
 * Common group and an Other group. On init data, every item and kind box is checked from a boolean
 * published property of the engine settings' FileTypes object. On an update page data aspect, the
 * object is cleared and every flag is written back as text. Resizing the group lays the columns
 * out again so they share its width.
 */
#include "sorvane/wizard/XDR.Dlgs.FileTypes.h"
#include "framework/core/XCore.Interfaces.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "sorvane/carving/XDR.Classes.h"
#include "sorvane/engine/XDR.Engine.h"
#include "sorvane/carving/XDR.Work.P.h"
#include "framework/core/XSpark.App.h"
#include <algorithm>

X_REGISTER_CLASS(TXDRFileTypesFrm)

namespace {

// The columns' designed places at 96 dots per inch: the first one's left
// edge, their width and the gap between them; the lists' tops and bottom
// margin.
constexpr Integer ColumnLeft = 12, ColumnWidth = 185, ColumnGap = 12, ListTop = 50, ListBottom = 18;

// One entry per column, in the order Images, Video, Audio. ShowFileTypes and TakeFileTypes pair
// FChecks by index with kind names in that same order.
struct TColumn {
    const char16_t* CheckName;
    const char16_t* Caption;
    const char16_t* ViewName;
    std::span<const char16_t* const> Extensions;
    Integer Common; // how many lead the list as "Common"
};

// Example: the first 10 image extensions fall in Common and the rest in Other; a list shorter than
// its Common count has no Other items.
const TColumn Columns[] = {
    { u"ImagesChk", u"Image file types", u"ImageTypesView", ImageExtensions, 10 },
    { u"VideoChk", u"Video file types", u"VideoTypesView", VideoExtensions, 4 },
    { u"AudioChk", u"Audio file types", u"AudioTypesView", AudioExtensions, 2 },
};

// The published flag of an extension: ".jpg" is "_jpg".
String FlagOf(const String& Extension)
{
    // Every dot becomes an underscore, so ".tar.gz" would give "_tar_gz".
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
        // At 96 dpi the columns start at 12, 209 and 406.
        const Integer Left = ColumnLeft + I * (ColumnWidth + ColumnGap);
        Check->SetBounds(Left, 28, ColumnWidth, 17);
        Check->SetParent(FFileTypesGroupBox);
        auto* View = New<TXListView>(this);
        View->SetName(C.ViewName);
        View->SetBounds(Left, ListTop, ColumnWidth, 268);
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
        // The groups exist before any items are added; each item then takes group 0 or 1.
        View->SetParent(FFileTypesGroupBox);
        Integer N = 0;
        for (const char16_t* Extension : C.Extensions) {
            TListItem* Item = View->Items()->Add();
            Item->SetCaption(Extension);
            // N counts positions in the column's list, so the leading Common extensions go to
            // group 0.
            Item->SetGroupID(N++ < C.Common ? 0 : 1);
        }
        // Both arrays are filled in Columns order, and later code indexes them 0 to 2 with that
        // meaning.
        FChecks[I] = Check;
        FViews[I++] = View;
    }
    // Until the first resize, the designed 185-pixel bounds stand.
    FFileTypesGroupBox->OnResize = [this](TObject*) { ArrangeColumns(); };
}

void TXDRFileTypesFrm::ArrangeColumns()
{
    // The columns share the group's width, each no wider than designed;
    // the lists reach down to the group's bottom margin and scroll what
    // they do not show.
    const Integer Width = FFileTypesGroupBox->ClientWidth(), Height = FFileTypesGroupBox->ClientHeight();
    // A group that has no size yet keeps its current bounds.
    if (Width <= 0 || Height <= 0)
        return;
    const Integer Margin = ScaleToDPI(ColumnLeft), Gap = ScaleToDPI(ColumnGap);
    // Example at 96 dpi: a client width of 600 gives (600 − 24 − 24) / 3 = 184, just under the 185
    // cap; a width of 300 gives 84. The result is never below 1.
    const Integer Column = std::clamp((Width - 2 * Margin - 2 * Gap) / 3, 1, ScaleToDPI(ColumnWidth));
    const Integer Top = ScaleToDPI(ListTop);
    // A client height of 400 gives lists 400 − 50 − 18 = 332 high.
    const Integer ListHeight = std::max(Height - Top - ScaleToDPI(ListBottom), 1);
    for (Integer I = 0; I < 3; ++I) {
        const Integer Left = Margin + I * (Column + Gap);
        // Check boxes keep their own top and height; only their left and width follow the columns.
        FChecks[I]->SetBounds(Left, FChecks[I]->Top(), Column, FChecks[I]->Height());
        FViews[I]->SetBounds(Left, Top, Column, ListHeight);
    }
}

TXDRFileTypes* TXDRFileTypesFrm::FileTypes() const
{
    // The settings are reached through their published FileTypes, as the
    // data gear does.
    TXDREngine* E = Engine();
    // Returns null at any missing step, so neither notification handler does anything without
    // settings.
    if (!E || !E->DataGear || !E->DataGear->Settings)
        return nullptr;
    TObject* Ini = InterfaceToObject(E->DataGear->Settings.Get());
    const TPropInfo* Prop = Ini ? GetPropInfo(Ini, u"FileTypes") : nullptr;
    // Also null when the property is absent or holds an object of another class.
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
    // After the clear, every item and kind is written whether checked or not, as the text "True"
    // or "False".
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
    // Init reads the settings into the page; update writes them back.
    if (TXDRFileTypes* Types = FileTypes())
        ShowFileTypes(Types);
}

void TXDRFileTypesFrm::ProcessUpdateDataNotification(IXNotification* Msg)
{
    inherited::ProcessUpdateDataNotification(Msg);
    // Only the update page data aspect writes the page back; other updates leave the settings
    // untouched.
    if (!DynamicCast<TXDialogUpdatePageDataAspect>(Msg->GetAspect()))
        return;
    if (TXDRFileTypes* Types = FileTypes())
        TakeFileTypes(Types);
}
