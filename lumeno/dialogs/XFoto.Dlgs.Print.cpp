#include "lumeno/dialogs/XFoto.Dlgs.Print.h"
#include "calendar_pages/XDesign.Preview.h"
#include "calendar_pages/XDesign.Stored.h"
#include "calendar_pages/XDesign.Templates.h"
#include "framework/core/XCore.ComponentText.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Locale.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XSpark.VCL.Edits.h"
#include "framework/graphics/XImagePanels.h"
#include "framework/graphics/XSpark.VCL.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSpark.VCL.DateTime.h"
#include "lumeno/dialogs/XCalendarColorsD.h"
#include "lumeno/dialogs/XFoto.Dlgs.Design.h"
#include "lumeno/dialogs/XFoto.Dlgs.Layout.h"
#include "lumeno/dialogs/XFoto.Dlgs.Words.h"
#include "platform/rtl/DateTime.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/StdCtrls.h"
#include <algorithm>
#include <cstring>

X_REGISTER_CLASS(TXFotoPrintDlg)
X_REGISTER_CLASS(TXFotoPrintDialog)

namespace FW = FotoDlgWords;
using FotoDlgLayout::Place;

namespace {

// The form's client area at 96 dpi.
constexpr Integer PrintFormWidth = 782, PrintFormHeight = 532;
// The month item that shows the month's name: how much of the picture
// shows through it.
constexpr Integer MonthTextContrast = 150;

TPanel* PlacePanel(TComponent* Owner, TWinControl* Parent, TAlign Align, Integer Size)
{
    auto* Panel = New<TPanel>(Owner);
    Panel->SetBevelOuter(bvNone);
    Panel->SetShowCaption(false);
    if (Align == alTop)
        Panel->SetHeight(Size);
    else if (Align == alLeft)
        Panel->SetWidth(Size);
    Panel->SetAlign(Align);
    Panel->SetParent(Parent);
    return Panel;
}

// The top row's buttons at 96 dpi: left edge and width, from Font to Close.
constexpr Integer RowButtons[4][2] = { { 420, 80 }, { 504, 108 }, { 616, 78 }, { 698, 78 } };
constexpr Integer RowRight = 776, RowHeight = 30, ButtonTop = 3, ButtonHeight = 24;

TButton* PlaceButton(TComponent* Owner, TWinControl* Parent, Integer Index)
{
    return Place<TButton>(Owner, Parent, RowButtons[Index][0], ButtonTop, RowButtons[Index][1], ButtonHeight);
}

} // namespace

// ---- the form ----

void TXFotoPrintDlg::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(PrintFormWidth);
    SetClientHeight(PrintFormHeight);

    FTopPanel = PlacePanel(this, this, alTop, RowHeight);
    FLabel1 = Place<TLabel>(this, FTopPanel, 8, 8, 84, 15);
    FTransparencyTrack = Place<TXTrackBar>(this, FTopPanel, 92, 2, 126, 26);
    FTransparencyTrack->SetRange(0, 25);
    FTransparencyTrack->SetMinPosition(0);
    FTransparencyTrack->SetMaxPosition(25);
    FMonthEdit = Place<TXMonthComboBox>(this, FTopPanel, 226, 4, 112, 21);
    FYearEdit = Place<TEdit>(this, FTopPanel, 344, 4, 50, 21);
    FYearUpDown = Place<TUpDown>(this, FTopPanel, 394, 4, 17, 21);
    FFontBtn = PlaceButton(this, FTopPanel, 0);
    FColorsBtn = PlaceButton(this, FTopPanel, 1);
    FPrintBtn = PlaceButton(this, FTopPanel, 2);
    FCloseBtn = PlaceButton(this, FTopPanel, 3);
    FCloseBtn->SetCancel(true);
    FCloseBtn->SetModalResult(1);

    FLeftPanel = PlacePanel(this, this, alLeft, 234);
    FTemplateBox = New<TXITemplatePanelsBox>(this);
    FTemplateBox->SetAlign(alClient);
    FTemplateBox->SetParent(FLeftPanel);
    // The columns fit the width: the box scrolls up and down only.
    FTemplateBox->HorzScrollBar()->SetVisible(false);
    TXIThnPanels* Groups = FTemplateBox->Groups();
    Groups->SetGroupPanelClass(TXISingleGroupPanel::StaticClass());
    Groups->SetTitleType(tiID);
    Groups->SetTitlePosition(tpBottom);
    Groups->OnItemSelected = [this](TObject* Sender) { TemplateBoxGroupsItemSelected(Sender); };

    FPreviewPanel = PlacePanel(this, this, alClient, 0);
    FPreviewPanel->SetColor(clAppWorkSpace);
    FPreview = New<TXPagePreview>(this);
    FPreview->SetMinZoom(10);
    FPreview->SetMaxZoom(500);
    FPreview->SetZoom(zoFit);
    FPreview->SetParent(FPreviewPanel);

    FPrintDlg = New<TPrintDialog>(this);
    FFontDlg = New<TFontDialog>(this);
    FCalColorsDlg = New<TXCalendarColorsDialog>(this);
    FCalColorsDlg->SetoptDefaultColors(true);
    FCalColorsDlg->OnColorChanged = [this](TObject* Sender, TXCalendarColors* Colors, bool Default) {
        CalColorsDlgColorChanged(Sender, Colors, Default);
    };
    FPage = New<TXStoredPage>(this);

    // Set once every control is in place: the edit's text makes the
    // windows (see the slide-show options).
    FYearEdit->SetMaxLength(4);
    FYearEdit->SetNumbersOnly(true);
    FYearUpDown->SetMin(PrintFirstYear);
    FYearUpDown->SetMax(PrintLastYear);
    FYearUpDown->SetAssociate(FYearEdit);
    Word Year = 0, Month = 0, Day = 0;
    DecodeDate(Now(), Year, Month, Day);
    FYearUpDown->SetPosition(Year);
    FMonthEdit->SetItemIndex(Month - 1);
    FTransparencyTrack->OnChange = [this](TObject* Sender) { TransparencyTrackChange(Sender); };
    FMonthEdit->OnChange = [this](TObject* Sender) { MonthEditChange(Sender); };
    FYearEdit->OnChange = [this](TObject* Sender) { YearEditChange(Sender); };
    FFontBtn->OnClick = [this](TObject* Sender) { FontBtnClick(Sender); };
    FColorsBtn->OnClick = [this](TObject* Sender) { ColorsBtnClick(Sender); };
    FPrintBtn->OnClick = [this](TObject* Sender) { PrintBtnClick(Sender); };

    // Designed at 96 dpi; never larger than the primary monitor's work
    // area (a window manager's frame is made room for as the form shows;
    // the preview takes the loss).
    if (Screen && Screen->PixelsPerInch() != 96) {
        ScaleBy(Screen->PixelsPerInch(), 96);
        // The shared font is the screen's already: scaled once, not twice.
        SetFont(SharedFonts(0));
    }
    // Two columns beside the scroll bar.
    const Integer Ppi = Screen ? Screen->PixelsPerInch() : 96;
    Groups->SetThumbnailSize(MulDiv(80, Ppi, 96), MulDiv(100, Ppi, 96), 3);
    if (TMonitor* Primary = Screen ? Screen->PrimaryMonitor() : nullptr) {
        const TRect Work = Primary->WorkareaRect();
        if (Work.Width() > 0 && Work.Height() > 0) {
            SetClientWidth(std::min(ClientWidth(), Work.Width() - (Width() - ClientWidth())));
            SetClientHeight(std::min(ClientHeight(), Work.Height() - (Height() - ClientHeight())));
        }
    }
    ArrangeTopRow();
}

void TXFotoPrintDlg::Resize()
{
    inherited::Resize();
    ArrangeTopRow();
}

void TXFotoPrintDlg::ArrangeTopRow()
{
    if (!FCloseBtn)
        return;
    // The designed row where the form has room for it; on a narrower form
    // (a small screen at a high resolution) the buttons take a second row
    // of their own at its right, so none is cut.
    const Integer Ppi = Screen ? Screen->PixelsPerInch() : 96;
    auto Scaled = [&](Integer V) { return MulDiv(V, Ppi, 96); };
    const Integer Room = ClientWidth();
    const bool OneRow = Scaled(RowRight + 6) <= Room;
    const Integer Top = OneRow ? ButtonTop : RowHeight + ButtonTop;
    const Integer Shift = OneRow ? 0 : Room - Scaled(RowRight + 6);
    TButton* Buttons[4] = { FFontBtn, FColorsBtn, FPrintBtn, FCloseBtn };
    for (Integer I = 0; I < 4; ++I)
        Buttons[I]->SetBounds(Scaled(RowButtons[I][0]) + Shift, Scaled(Top), Scaled(RowButtons[I][1]),
            Scaled(ButtonHeight));
    FTopPanel->SetHeight(Scaled(OneRow ? RowHeight : 2 * RowHeight));
}

void TXFotoPrintDlg::LanguageChanged()
{
    inherited::LanguageChanged();
    if (!FLabel1)
        return;
    SetCaption(LgWord(FW::wPrintCaption));
    FLabel1->SetCaption(LgWord(FW::wPrintTransparency));
    FFontBtn->SetCaption(LgWord(FW::wPrintFont));
    FColorsBtn->SetCaption(LgWord(FW::wColorsCaption));
    FPrintBtn->SetCaption(LgWord(FW::wPrintCaption));
    FCloseBtn->SetCaption(LgWord(FW::wClose));
}

Word TXFotoPrintDlg::ShownMonth() const
{
    return Word(std::clamp(FMonthEdit->ItemIndex(), 0, 11) + 1);
}

Integer TXFotoPrintDlg::ShownYear() const
{
    // The up-down reads the edit and keeps what it finds in its range, so
    // a typed "0" or "12" is 1900: no date is made of a year out of range.
    return std::clamp(FYearUpDown->Position(), PrintFirstYear, PrintLastYear);
}

Integer TXFotoPrintDlg::SelectedTemplate() const
{
    TXIThnPanels* Groups = FTemplateBox->Groups();
    return Groups->Groups()->Count() > 0 ? Groups->Groups()->GetItem(0)->SelectedIndex() : -1;
}

void TXFotoPrintDlg::Setup(TXTemplatesBox* Templates, Integer TemplateIndex, TXDDefaultFontStyle* FontStyle,
    TXDDefaultAlpha* Transparency, TXDDefaultMonthColor* MonthColor, TXDDefaultMonthStyle* MonthStyle,
    bool UseDefaultColors, TXDDefaultList* Defaults, TXFormatSettingsObject* FormatSettings,
    TXVActiveCalendarEngine* CalendarEngine)
{
    FTemplates = Templates;
    FFontStyle = FontStyle;
    FTransparency = Transparency;
    FMonthColor = MonthColor;
    FMonthStyle = MonthStyle;
    FDefaults = Defaults;
    FFormatSettings = FormatSettings;
    FCalendarEngine = CalendarEngine;
    FCalColorsDlg->SetoptDefaultColors(true);
    FCalColorsDlg->SetUseDefaultColors(UseDefaultColors);
    FCalColorsDlg->CalendarColors()->Assign(FMonthColor->CalendarColors());
    // The colours the switch stands for: the month colour default the
    // caller put into the list (the month colour's own name).
    if (auto* Own = DynamicCast<TXDDefaultMonthColor>(FDefaults->FindByName(FMonthColor->GetName())))
        FCalColorsDlg->DefaultColors()->Assign(Own->CalendarColors());
    FTransparencyTrack->SetPosition(TrackOfTransparency(FTransparency->Alpha()));
    TXIThnPanels* Groups = FTemplateBox->Groups();
    Groups->Clear();
    if (!FTemplates)
        return;
    TXIPanelList* List = Groups->AddGroup();
    List->AddCollectionPanels(FTemplates->Items());
    // The thumbnails are drawn at the first showing, not at the program's
    // start, and from the loop: the dialog shows at once.
    FTemplatePictures.Start(FTemplates, Groups->ThnWidth(), Groups->ThnHeight(),
        [this](Integer From, Integer To) { FTemplateBox->Groups()->RepaintPanels(0, From, To); });
    // The form's windows exist already (the year's edit made them), and a
    // window put into one of them before the form shows would get none
    // when it shows: the group's is made now.
    if (FTemplateBox->HandleAllocated())
        for (Integer I = 0; I < FTemplateBox->ControlCount(); ++I)
            if (auto* Group = DynamicCast<TWinControl>(FTemplateBox->Controls(I)))
                Group->Handle();
    FTemplateBox->UpdateLayout();
    if (TemplateIndex >= 0 && TemplateIndex < List->Count())
        List->SetSelectedIndex(TemplateIndex);
}

void TXFotoPrintDlg::ShowDate()
{
    FPreview->Page()->DefaultList()->SetDate(1, ShownMonth(), ShownYear());
}

void TXFotoPrintDlg::TemplateBoxGroupsItemSelected(TObject* Sender)
{
    // The selection's event carries the item's data.
    auto* Template = DynamicCast<TXTemplateItem>(Sender);
    if (!Template || !FDefaults)
        return;
    TXPageObject* P = FPreview->Page();
    String Text;
    const bool Read =
        XGuarded(xecReadFailed, false, [&] { Text = ReadStreamText(Template->TemplateData()->DataStream()); });
    // A template that does not read shows an empty page.
    if (!Read || !FPage->LoadInto(Text, P, false)) {
        P->Clear();
        ClearXError();
    }
    P->ApplyDefaults(FDefaults);
    ShowDate();
    if (FFormatSettings)
        P->DefaultList()->SetFormatSettings(FFormatSettings->Settings);
    P->DefaultList()->SetCalendarEngine(FCalendarEngine);
    FPreview->Relayout();
    UpdatePreview(FCalColorsDlg->UseDefaultColors());
}

void TXFotoPrintDlg::UpdatePreview(bool UseDefault)
{
    if (!FDefaults)
        return;
    TXPageObject* P = FPreview->Page();
    P->ApplyDefaults(FDefaults);
    if (TXDesignItem* MonthText = P->FindItem(u"MonthText"))
        MonthText->SetByteProp(100, Byte(MonthTextContrast));
    if (!UseDefault)
        P->ApplyDefault(FMonthColor);
    P->ApplyDefault(FMonthStyle);
    P->ApplyDefault(FTransparency);
    P->ApplyDefault(FFontStyle);
    FPreview->Refresh();
    FPreview->Invalidate();
}

void TXFotoPrintDlg::MonthEditChange(TObject*)
{
    if (!FDefaults)
        return;
    ShowDate();
    FPreview->Refresh();
    FPreview->Invalidate();
}

void TXFotoPrintDlg::YearEditChange(TObject* Sender)
{
    MonthEditChange(Sender);
}

void TXFotoPrintDlg::FontBtnClick(TObject*)
{
    if (!FFontStyle)
        return;
    FFontDlg->SetFont(FFontStyle->Font());
    TLifeWatch Watch(LifeMark());
    const bool Chosen = FFontDlg->Execute();
    if (Watch.Freed())
        return;
    if (Chosen)
        FFontStyle->SetFont(FFontDlg->Font());
    UpdatePreview(FCalColorsDlg->UseDefaultColors());
}

void TXFotoPrintDlg::ColorsBtnClick(TObject*)
{
    if (!FMonthColor)
        return;
    TLifeWatch Watch(LifeMark());
    FCalColorsDlg->Execute();
    if (Watch.Freed())
        return;
    // Cancel leaves the dialog's colours as they were, and so the month
    // colour, which a live change may have touched meanwhile.
    FMonthColor->CalendarColors()->Assign(FCalColorsDlg->CalendarColors());
    UpdatePreview(FCalColorsDlg->UseDefaultColors());
}

void TXFotoPrintDlg::CalColorsDlgColorChanged(TObject*, TXCalendarColors* Colors, bool Default)
{
    if (!FMonthColor)
        return;
    if (!Default)
        FMonthColor->CalendarColors()->Assign(Colors);
    UpdatePreview(Default);
}

void TXFotoPrintDlg::TransparencyTrackChange(TObject*)
{
    if (!FTransparency)
        return;
    FTransparency->SetAlpha(TransparencyOfTrack(FTransparencyTrack->Position()));
    UpdatePreview(FCalColorsDlg->UseDefaultColors());
}

void TXFotoPrintDlg::PrintBtnClick(TObject*)
{
    const Integer Template = SelectedTemplate();
    TLifeWatch Watch(LifeMark());
    const bool Chosen = FPrintDlg->Execute();
    if (Watch.Freed() || !Chosen)
        return;
    // The printer dialog may have run a loop that changed the selection.
    if (Template >= 0 && SelectedTemplate() != Template)
        FTemplateBox->Groups()->Groups()->GetItem(0)->SetSelectedIndex(Template);
    FPrintBtn->SetEnabled(false);
    SetHourGlassCursor();
    // The button and the cursor come back also when the job fails; the
    // failure passes on to the application's report.
    struct TRestore {
        TXFotoPrintDlg* Form;
        TLifeWatch& Watch;
        ~TRestore()
        {
            SetDefaultCursor();
            if (!Watch.Freed())
                Form->FPrintBtn->SetEnabled(true);
        }
    } Restore { this, Watch };
    FPreview->Print(Application ? Application->Title() : String(), PrintPageDPI, nullptr, false);
}

// ---- the dialog component ----

void TXFotoPrintDialog::Create(TComponent* AOwner)
{
    FDefaults.reset(New<TXDDefaultList>());
    FMonthStyle.reset(New<TXDDefaultMonthStyle>());
    FMonthColor.reset(New<TXDDefaultMonthColor>());
    FTransparency.reset(New<TXDDefaultAlpha>());
    FFontStyle.reset(New<TXDDefaultFontStyle>());
    inherited::Create(AOwner);
}

void TXFotoPrintDialog::InitDialog()
{
    inherited::InitDialog();
    SetFormClass(TXFotoPrintDlg::StaticClass());
}

void TXFotoPrintDialog::LanguageChanged()
{
    SetDefaultCaption(LgWord(FW::wPrintCaption));
    inherited::LanguageChanged();
}

void TXFotoPrintDialog::SetTemplates(TXTemplatesBox* Value)
{
    if (FTemplates == Value)
        return;
    if (FTemplates)
        FTemplates->RemoveFreeNotification(this);
    FTemplates = Value;
    if (FTemplates)
        FTemplates->FreeNotification(this);
}

void TXFotoPrintDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FTemplates)
        FTemplates = nullptr;
}

TXFotoPrintDlg* TXFotoPrintDialog::PrintForm() const
{
    return DynamicCast<TXFotoPrintDlg>(Form());
}

Integer TXFotoPrintDialog::ShowModalForm()
{
    if (TXFotoPrintDlg* F = PrintForm())
        F->Setup(FTemplates, FTemplateIndex, FFontStyle.get(), FTransparency.get(), FMonthColor.get(),
            FMonthStyle.get(), true, FDefaults.get(), FFormatSettings, FCalendarEngine);
    return inherited::ShowModalForm();
}

// ---- the templates ----

void LoadPrintTemplates(TXTemplatesBox* Box)
{
    // Not the wallpaper layouts, nor the slide show's page.
    LoadDesignTemplates(Box,
        [](const char* Name) { return !IsWallpaperLayoutName(Name) && std::strcmp(Name, "SlideShow") != 0; });
}
