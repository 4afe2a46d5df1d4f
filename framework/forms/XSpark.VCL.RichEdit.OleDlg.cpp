/*
 * Builds and runs the Paste Special and Object Properties dialogs for rich-edit objects. Each
 * dialog lays out its controls once in its content frame, then moves a data record between the
 * controls and itself. The Execute routines pass the caller's record in and copy it back only when
 * the user confirms. A set hook takes the place of the built-in dialog. ExecuteObjectProperties
 * also fills the record from the object and link info interfaces first, then writes back only what
 * changed.
 */
#include "framework/forms/XSpark.VCL.RichEdit.OleDlg.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StdCtrls.Edit.h"

// When either hook is set, its Execute routine calls it with the data instead of showing a dialog,
// and takes its result as the user's confirmation.
TXPasteSpecialHook PasteSpecialHook;
TXObjectPropertiesHook ObjectPropertiesHook;

X_REGISTER_CLASS(TXPasteSpecialDialog)
X_REGISTER_CLASS(TXObjectPropertiesDialog)

namespace {

// Converts a size laid out at 96 pixels per inch to the screen's density, so 380 at 144 ppi
// becomes 570; with no screen the value is kept.
Integer Scaled(Integer Value)
{
    return Screen ? MulDiv(Value, Screen->PixelsPerInch(), 96) : Value;
}

template<class T>
T* Place(TWinControl* Parent, Integer X, Integer Y, Integer W, Integer H)
{
    T* Control = New<T>(Parent);
    Control->SetBounds(Scaled(X), Scaled(Y), Scaled(W), Scaled(H));
    Control->SetParent(Parent);
    return Control;
}

TLabel* PlaceLabel(TWinControl* Parent, Integer X, Integer Y, Integer W, const String& Caption)
{
    // Sized by the dialog, not by its first caption.
    auto* Label = New<TLabel>(Parent);
    Label->SetAutoSize(false);
    Label->SetBounds(Scaled(X), Scaled(Y), Scaled(W), Scaled(18));
    Label->SetParent(Parent);
    Label->SetCaption(Caption);
    return Label;
}

// The dialog works on a copy, so Cancel leaves the caller's Data untouched. The dialog is freed on
// return by its owning pointer.
template<class TDialog, class TData>
bool Run(TWinControl* Owner, TData& Data)
{
    TOwnedPtr<TDialog> Dialog(New<TDialog>(nullptr));
    Dialog->SetoptSilentError(true);
    Dialog->SetAnchorControl(Owner);
    Dialog->Data() = Data;
    const bool Confirmed = Dialog->ExecuteOK();
    if (Confirmed)
        Data = Dialog->Data();
    return Confirmed;
}

}

bool ExecutePasteSpecial(TWinControl* Owner, TXPasteSpecialData& Data)
{
    if (PasteSpecialHook)
        return PasteSpecialHook(Data);
    return Run<TXPasteSpecialDialog>(Owner, Data);
}

// The object's id is always 0 and the link's is whatever GetNextLink(0) gives. The Aspect and
// Source snapshots let only changed values be written back: the aspect goes through SetViewInfo
// with an empty icon and scale 0, and the link source is validated as it is set.
bool ExecuteObjectProperties(TWinControl* Owner, TXObjectPropertiesData& Data)
{
    if (Data.ObjInfo) {
        Integer Size = 0;
        String Label;
        Data.ObjInfo->GetObjectInfo(0, Size, Label, Data.Type, Data.ShortType, Data.Location);
        TRichPicture Icon;
        Integer Scale = 0;
        Data.ObjInfo->GetViewInfo(0, Icon, Data.Aspect, Scale);
    }
    if (Data.LinkInfo) {
        Cardinal FileNameLength = 0;
        String Full, Short;
        Data.LinkInfo->GetLinkSource(Data.LinkInfo->GetNextLink(0), Data.LinkSource, FileNameLength, Full, Short);
    }
    const DWORD Aspect = Data.Aspect;
    const String Source = Data.LinkSource;
    const bool Confirmed =
        ObjectPropertiesHook ? ObjectPropertiesHook(Data) : Run<TXObjectPropertiesDialog>(Owner, Data);
    if (!Confirmed)
        return false;
    if (Data.ObjInfo && Data.Aspect != Aspect)
        Data.ObjInfo->SetViewInfo(0, {}, Data.Aspect, 0, false);
    if (Data.LinkInfo && Data.LinkSource != Source) {
        Cardinal Eaten = 0;
        Data.LinkInfo->SetLinkSource(Data.LinkInfo->GetNextLink(0), Data.LinkSource, 0, Eaten, true);
    }
    return true;
}

// Paste Special

void TXPasteSpecialDialog::InitDialog()
{
    SetFrameClass(TFrame::StaticClass());
    SetCommandFrameClass(TXCmdOKCancel::StaticClass());
    SetDefaultCaption(u"Paste Special");
    SetDlgWidth(380);
    SetDlgHeight(190);
}

void TXPasteSpecialDialog::LoadFormData()
{
    TFrame* Frame = ContentFrame();
    if (!Frame)
        return;
    // Controls are created on the first load only; later loads just refill the list and the
    // checkbox.
    if (Frame->ControlCount() == 0) {
        PlaceLabel(Frame, 12, 10, 200, u"As:");
        FList = Place<TListView>(Frame, 12, 30, 230, 110);
        FList->SetViewStyle(vsList);
        FAsIcon = Place<TCheckBox>(Frame, 254, 30, 120, 22);
        FAsIcon->SetCaption(u"Display as icon");
        FResult = PlaceLabel(Frame, 12, 150, 356, u"");
        FList->OnSelectItem = [this](TObject*, TListItem*, bool) { ShowResult(); };
    }
    FList->Items()->Clear();
    for (const TXPasteSpecialEntry& Entry : FData.Entries)
        FList->Items()->Add()->SetCaption(Entry.FormatName);
    // An out-of-range Selected is pulled to the nearest entry, so 5 with three entries selects
    // index 2.
    FList->SetItemIndex(std::clamp(FData.Selected, 0, Integer(FData.Entries.size()) - 1));
    FAsIcon->SetChecked(FData.AsIcon);
    ShowResult();
}

// The icon option is enabled only for an entry flagged OLEUIPASTE_ENABLEICON and is otherwise
// unchecked, so SaveFormData cannot keep AsIcon for a format that forbids it.
void TXPasteSpecialDialog::ShowResult()
{
    const Integer I = FList ? FList->ItemIndex() : -1;
    const bool Valid = I >= 0 && size_t(I) < FData.Entries.size();
    const bool Icon = Valid && (FData.Entries[size_t(I)].Flags & OLEUIPASTE_ENABLEICON);
    FAsIcon->SetEnabled(Icon);
    if (!Icon)
        FAsIcon->SetChecked(false);
    FResult->SetCaption(Valid ? u"Result: " + FData.Entries[size_t(I)].ResultText : String());
}

void TXPasteSpecialDialog::SaveFormData()
{
    if (!FList)
        return;
    FData.Selected = FList->ItemIndex();
    FData.AsIcon = FAsIcon->Checked();
}

// Object Properties

void TXObjectPropertiesDialog::InitDialog()
{
    SetFrameClass(TFrame::StaticClass());
    SetCommandFrameClass(TXCmdOKCancel::StaticClass());
    SetDlgWidth(380);
    SetDlgHeight(200);
}

// The caption follows each load, but the labels keep the text of the first load because controls
// are never rebuilt. The source area and its buttons appear only for a link.
void TXObjectPropertiesDialog::LoadFormData()
{
    SetCaption(FData.Caption);
    TFrame* Frame = ContentFrame();
    if (!Frame || Frame->ControlCount() > 0)
        return;
    PlaceLabel(Frame, 12, 10, 356, u"Type: " + FData.Type);
    PlaceLabel(Frame, 12, 32, 356, u"Location: " + FData.Location);
    FAsIcon = Place<TCheckBox>(Frame, 12, 58, 200, 22);
    FAsIcon->SetCaption(u"Display as icon");
    FAsIcon->SetChecked(FData.Aspect == DVASPECT_ICON);
    if (!FData.LinkInfo)
        return;
    PlaceLabel(Frame, 12, 90, 356, u"Source:");
    FSource = Place<TMemo>(Frame, 12, 110, 356, 24);
    FSource->SetText(FData.LinkSource);
    auto* Open = Place<TButton>(Frame, 12, 144, 110, 26);
    Open->SetCaption(u"Open Source");
    Open->OnClick = [this](TObject*) { FData.LinkInfo->OpenLinkSource(FData.LinkInfo->GetNextLink(0)); };
    auto* Update = Place<TButton>(Frame, 130, 144, 110, 26);
    Update->SetCaption(u"Update Now");
    Update->OnClick = [this](TObject*) { FData.LinkInfo->UpdateLink(FData.LinkInfo->GetNextLink(0), true, false); };
    auto* Break = Place<TButton>(Frame, 248, 144, 120, 26);
    Break->SetCaption(u"Break Link");
    Break->SetEnabled(false);
}

// FSource stays null without a link, so LinkSource keeps its loaded value and
// ExecuteObjectProperties sees no change to write.
void TXObjectPropertiesDialog::SaveFormData()
{
    if (FAsIcon)
        FData.Aspect = FAsIcon->Checked() ? DVASPECT_ICON : DVASPECT_CONTENT;
    if (FSource)
        FData.LinkSource = FSource->Text();
}
