/*
 * Builds the desk's design page, set per monitor: calendar font, leading, month-name contrast,
 * background and notes transparency, calendar colours and the calendar layout. SetData hands in
 * the engine, the desk settings and the templates. LoadMonitor then reads the chosen monitor's
 * design into the controls while FLoading is set, and the change handlers return early during that
 * time. Each handler edits one entry of the design's edit set and sends the engine a command with
 * the monitor's index: "style" for the look, "layout" for a template and "image_style" for
 * colours. The tracks run from 0 to 25, and four conversion functions map them to and from byte
 * values.
 */
#include "lumeno/dialogs/XFoto.Dlgs.Design.h"
#include "calendar_pages/XDesign.Templates.h"
#include "framework/core/XSpark.App.h"
#include "framework/forms/XSpark.VCL.Edits.h"
#include "framework/graphics/XExtCtrls.GroupPanels.h"
#include "framework/graphics/XImagePanels.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Fonts.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "lumeno/dialogs/XCalendarColorsD.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/dialogs/XFoto.Dlgs.Layout.h"
#include "lumeno/dialogs/XFoto.Dlgs.Words.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/StdCtrls.h"

X_REGISTER_CLASS(TXFotoLEDesignFre)
X_REGISTER_CLASS(TXFotoLEDesignDialog)

namespace FW = FotoDlgWords;
using FotoDlgLayout::Place;

namespace {

// The design at 96 dpi: the look's groups at the left, the layouts beside.
constexpr Integer DsgFrameWidth = 600, DsgFrameHeight = 440;
constexpr Integer DsgColumnLeft = 8, DsgColumnWidth = 230, DsgInner = 10, DsgInnerWidth = 210;
constexpr Integer DsgViewLeft = 246, DsgViewTop = 40;
constexpr Byte DsgDefaultCharset = 1;

// Places a track running from 0 to 25 inside a group, 4 pixels wider on each side than the group's
// inner column.
TXTrackBar* PlaceTrack(TComponent* Owner, TWinControl* Parent)
{
    auto* Track = Place<TXTrackBar>(Owner, Parent, DsgInner - 4, 18, DsgInnerWidth + 8, 30);
    Track->SetRange(0, 25);
    // The bar pulls its thumb back inside these on release: the whole range.
    Track->SetMinPosition(0);
    Track->SetMaxPosition(25);
    return Track;
}

}

// Maps a track position to alpha: each step takes 10 off 255, so 0 gives 255, 10 gives 155 and 25
// gives 5. That last value of 5 is moved to 0, so the far end reaches 0.
Byte TransparencyOfTrack(Integer Position)
{
    const Integer Value = 255 - 10 * std::clamp(Position, 0, 25);
    return Byte(Value == 5 ? 0 : Value);
}

// The inverse, rounding down: 155 gives 10, 255 gives 0 and 0 gives 25. Values outside 0 to 255
// are clamped first.
Integer TrackOfTransparency(Integer Value)
{
    return std::clamp((255 - std::clamp(Value, 0, 255)) / 10, 0, 25);
}

// Maps a track position to contrast in steps of 10, so 12 gives 120. The last step, 250, is moved
// to 255 so the top of the byte range is reachable.
Byte ContrastOfTrack(Integer Position)
{
    const Integer Value = 10 * std::clamp(Position, 0, 25);
    return Byte(Value == 250 ? 255 : Value);
}

// The inverse: 120 gives 12, 250 and anything above it give 25, and negative values give 0.
Integer TrackOfContrast(Integer Value)
{
    return Value < 251 ? std::clamp(Value, 0, 250) / 10 : 25;
}

// ---- the frame ----

void TXFotoLEDesignFre::InitFrame()
{
    inherited::InitFrame();
    SetBounds(0, 0, DsgFrameWidth, DsgFrameHeight);
    FLabel1 = Place<TLabel>(this, this, DsgColumnLeft, 11, 170, 15);
    FMonitorsBox = Place<TXMonitorsComboBox>(this, this, 196, 8, 300, 21);
    FMonitorsBox->OnChange = [this](TObject* Sender) { MonitorsBoxChange(Sender); };

    FCalendarFontGroup = Place<TXGroupBox>(this, this, DsgColumnLeft, DsgViewTop, DsgColumnWidth, 80);
    FCalFontBox = Place<TXFontComboBox>(this, FCalendarFontGroup, DsgInner, 20, DsgInnerWidth, 21);
    FCalFontCharsetBox = Place<TXFontCharsetComboBox>(this, FCalendarFontGroup, DsgInner, 48, 150, 21);
    FCalFontCharsetBox->SetAddDefaultCharset(true);
    FCalFontBox->SetFontCharset(FCalFontCharsetBox);
    FCalFontBox->Loaded();
    FCalFontCharsetBox->Loaded();
    FCalFontBox->OnChange = [this](TObject* Sender) { CalFontBoxChange(Sender); };
    FCalFontCharsetBox->OnChange = [this](TObject* Sender) { CalFontCharsetBoxChange(Sender); };
    FCalBoldBtn = Place<TSpeedButton>(this, FCalendarFontGroup, 166, 47, 23, 23);
    FCalItalicBtn = Place<TSpeedButton>(this, FCalendarFontGroup, 194, 47, 23, 23);
    Integer Group = 1;
    // Distinct group indexes with AllowAllUp make each button a separate toggle that can be up or
    // down on its own.
    for (TSpeedButton* Button : { FCalBoldBtn, FCalItalicBtn }) {
        Button->SetGroupIndex(Group++);
        Button->SetAllowAllUp(true);
    }
    FCalBoldBtn->SetCaption(u"B");
    FCalBoldBtn->Font()->SetStyle(StyleBit(fsBold));
    FCalItalicBtn->SetCaption(u"I");
    FCalItalicBtn->Font()->SetStyle(StyleBit(fsItalic));
    FCalBoldBtn->OnClick = [this](TObject* Sender) { CalBoldBtnClick(Sender); };
    FCalItalicBtn->OnClick = [this](TObject* Sender) { CalItalicBtnClick(Sender); };

    FLeadingGroup = Place<TXGroupBox>(this, this, DsgColumnLeft, 124, DsgColumnWidth, 52);
    FDaySpaceBox = Place<TXComboBox>(this, FLeadingGroup, DsgInner, 20, DsgInnerWidth, 21);
    FDaySpaceBox->SetStyle(csDropDownList);
    FDaySpaceBox->OnChange = [this](TObject* Sender) { DaySpaceBoxChange(Sender); };

    FMonthNameGroup = Place<TXGroupBox>(this, this, DsgColumnLeft, 180, DsgColumnWidth, 56);
    FMonthContrastTrack = PlaceTrack(this, FMonthNameGroup);
    FMonthContrastTrack->OnChange = [this](TObject* Sender) { MonthContrastTrackChange(Sender); };
    FCalendarTransparencyGroup = Place<TXGroupBox>(this, this, DsgColumnLeft, 240, DsgColumnWidth, 56);
    FTransparencyTrack = PlaceTrack(this, FCalendarTransparencyGroup);
    FTransparencyTrack->OnChange = [this](TObject* Sender) { TransparencyTrackChange(Sender); };
    FNotesTransparencyGroup = Place<TXGroupBox>(this, this, DsgColumnLeft, 300, DsgColumnWidth, 56);
    FNotesTransparencyTrack = PlaceTrack(this, FNotesTransparencyGroup);
    FNotesTransparencyTrack->OnChange = [this](TObject* Sender) { NotesTransparencyTrackChange(Sender); };

    FColorsBtn = Place<TXButton>(this, this, DsgColumnLeft, 364, DsgColumnWidth, 25);
    FColorsBtn->OnClick = [this](TObject* Sender) { ColorsBtnClick(Sender); };

    // The layout view fills the right side and is anchored on all four sides, so it follows the
    // frame's size.
    FLayoutGroup = Place<TXGroupBox>(this, this, DsgViewLeft, DsgViewTop, DsgFrameWidth - DsgViewLeft - 8,
        DsgFrameHeight - DsgViewTop - 8);
    FLayoutGroup->SetAnchors({ akLeft, akTop, akRight, akBottom });
    FLayoutView =
        Place<TXITemplatePanelsBox>(this, FLayoutGroup, 8, 18, FLayoutGroup->Width() - 16, FLayoutGroup->Height() - 26);
    FLayoutView->SetAnchors({ akLeft, akTop, akRight, akBottom });
    TXIThnPanels* Templates = FLayoutView->Groups();
    Templates->SetGroupPanelClass(TXISingleGroupPanel::StaticClass());
    Templates->SetThumbnailSize(124, 93, 3);
    Templates->OnItemSelected = [this](TObject* Sender) { LayoutViewGroupsItemSelected(Sender); };

    // The colours dialog is owned by the frame and reused by every click of the colours button,
    // with its default-colours switch and colour files turned on.
    FCalColorsDlg = New<TXCalendarColorsDialog>(this);
    FCalColorsDlg->SetoptDefaultColors(true);
    FCalColorsDlg->SetoptAllowFiles(true);
}

void TXFotoLEDesignFre::LanguageChanged()
{
    inherited::LanguageChanged();
    // There is nothing to caption before InitFrame has made the controls.
    if (!FLabel1)
        return;
    FLabel1->SetCaption(LgWord(FW::wMonitorSettings) + u":");
    FCalendarFontGroup->SetCaption(LgWord(FW::wCalendarFont));
    FCalFontCharsetBox->SetDefaultCharsetCaption(LgWord(FW::wDefaultCharset));
    FLeadingGroup->SetCaption(LgWord(FW::wLeading));
    // The leading list is refilled in the new language, and the chosen index is kept across the
    // Clear and restored.
    const Integer Chosen = FDaySpaceBox->ItemIndex();
    FDaySpaceBox->Items()->Clear();
    for (Cardinal Id : FW::wLeadings)
        FDaySpaceBox->Items()->Add(LgWord(Id));
    FDaySpaceBox->SetItemIndex(Chosen);
    FMonthNameGroup->SetCaption(LgWord(FW::wMonthNameVisibility));
    FCalendarTransparencyGroup->SetCaption(LgWord(FW::wBackgroundTransparency));
    FNotesTransparencyGroup->SetCaption(LgWord(FW::wNotesTransparency));
    FLayoutGroup->SetCaption(LgWord(FW::wCalendarLayout));
    FColorsBtn->SetCaption(LgWord(FW::wEditColors));
}

Integer TXFotoLEDesignFre::MonitorIndex() const
{
    return GetItemIndexOrZero(FMonitorsBox);
}

TXFotoDesignIniObject* TXFotoLEDesignFre::Design() const
{
    if (!FDeskSettings)
        return nullptr;
    TXFotoDeskMonitorIniCollection* Monitors = FDeskSettings->Monitors();
    const Integer I = MonitorIndex();
    // Returns null when there are no settings or when the monitor index lies outside the monitor
    // collection.
    return I >= 0 && I < Monitors->Count() ? Monitors->Items(I)->Design() : nullptr;
}

void TXFotoLEDesignFre::Command(const String& Name)
{
    // Every command names the current monitor, and commands are dropped when no engine is set.
    if (FEngine)
        FEngine->Command(this, MonitorIndex(), xhtCustom, {}, Name, {});
}

void TXFotoLEDesignFre::SetData(TXCustomFotoDeskEngine* Engine, TXFotoDeskIniObject* DeskSettings,
    TXTemplatesBox* Templates)
{
    FEngine = Engine;
    FDeskSettings = DeskSettings;
    FTemplates = Templates;
    TXIThnPanels* Groups = FLayoutView->Groups();
    // The layout view is rebuilt on each call, as one group holding a panel per template.
    Groups->Clear();
    if (FTemplates) {
        Groups->AddGroup()->AddCollectionPanels(FTemplates->Items());
        // The layouts' pictures are drawn at the first showing, not at the
        // program's start, and from the loop: the page shows at once.
        FTemplatePictures.Start(FTemplates, Groups->ThnWidth(), Groups->ThnHeight(),
            [this](Integer From, Integer To) { FLayoutView->Groups()->RepaintPanels(0, From, To); });
    }
    // The controls then show the current monitor's design.
    LoadMonitor();
}

void TXFotoLEDesignFre::LoadMonitor()
{
    TXFotoDesignIniObject* D = Design();
    if (!D)
        return;
    TXIThnPanels* Groups = FLayoutView->Groups();
    if (Groups->Groups()->Count() > 0 && FTemplates && FTemplates->Items()->Count() > 0) {
        TXIPanelList* List = Groups->Groups()->GetItem(0);
        TXTemplateCollection* Items = FTemplates->Items();
        Integer Chosen = 0;
        // Looks for the template named by the design's LayoutID, matched without regard to case;
        // when none matches, the first template is chosen.
        for (Integer I = 0; I < Items->Count(); ++I)
            if (SameText(Items->Items(I)->GetName(), D->LayoutID())) {
                Chosen = I;
                break;
            }
        // Every load stores the template's name and runs "layout", also
        // when the selection stays where it was.
        if (Chosen < List->Count() && List->SelectedIndex() == Chosen)
            LayoutViewGroupsItemSelected(List->Data(Chosen));
        else
            List->SetSelectedIndex(Chosen);
        // Selecting a template ran the layout command through the engine, so the design is fetched
        // again before its fields are read.
        D = Design();
        if (!D)
            return;
    }
    const auto Edit = D->EditSet();
    // The edit set is read by fixed places: 0 month colours, 1 month style, 2 font style, 3
    // background alpha, 4 month-name contrast and 5 notes alpha. The casts rely on this order.
    auto* FontStyle = static_cast<TXDDefaultFontStyle*>(Edit[2]);
    auto* MonthStyle = static_cast<TXDDefaultMonthStyle*>(Edit[1]);
    // While FLoading is set, every handler fired by the control changes below returns at once, so
    // loading writes nothing back and sends no command.
    FLoading = true;
    FCalFontBox->SetFontName(FontStyle->Font()->Name());
    const Integer Charset = FCalFontCharsetBox->IndexOfCharset(FontStyle->Font()->Charset());
    // A charset that the box does not list shows as its first entry.
    FCalFontCharsetBox->SetItemIndex(Charset >= 0 ? Charset : 0);
    const TFontStyles Style = FontStyle->Font()->Style();
    FCalBoldBtn->SetDown(Style & StyleBit(fsBold));
    FCalItalicBtn->SetDown(Style & StyleBit(fsItalic));
    // The stored leading is clamped into 0 to 4 before it picks a list entry.
    FDaySpaceBox->SetItemIndex(std::clamp(MonthStyle->DaySpace(), 0, 4));
    FMonthContrastTrack->SetPosition(TrackOfContrast(static_cast<TXDDefaultBlendContrast*>(Edit[4])->BlendContrast()));
    FTransparencyTrack->SetPosition(TrackOfTransparency(static_cast<TXDDefaultAlpha*>(Edit[3])->BgAlpha()));
    FNotesTransparencyTrack->SetPosition(
        TrackOfTransparency(static_cast<TXDDefaultNotesAlpha*>(Edit[5])->NotesAlpha()));
    FLoading = false;
}

void TXFotoLEDesignFre::StyleChanged()
{
    Command(u"style");
}

// ---- handlers ----

void TXFotoLEDesignFre::MonitorsBoxChange(TObject*)
{
    LoadMonitor();
}

void TXFotoLEDesignFre::CalFontBoxChange(TObject*)
{
    TXFotoDesignIniObject* D = Design();
    if (FLoading || !D)
        return;
    const String Name = FCalFontBox->FontName();
    // An empty name, meaning no font is chosen, leaves the design unchanged.
    if (Name.empty())
        return;
    const auto Edit = D->EditSet();
    // The name goes to both the calendar font and the month style's font, and each of them is
    // reset to the default charset.
    for (TFont* Font :
        { static_cast<TXDDefaultFontStyle*>(Edit[2])->Font(), static_cast<TXDDefaultMonthStyle*>(Edit[1])->Font() }) {
        Font->SetName(Name);
        Font->SetCharset(DsgDefaultCharset);
    }
    // The charset box is set back to its first entry without its handler writing the charset
    // again.
    FLoading = true;
    FCalFontCharsetBox->SetItemIndex(0);
    FLoading = false;
    StyleChanged();
}

void TXFotoLEDesignFre::CalFontCharsetBoxChange(TObject*)
{
    TXFotoDesignIniObject* D = Design();
    if (FLoading || !D)
        return;
    const Integer I = FCalFontCharsetBox->ItemIndex();
    // With no entry chosen, the default charset is used.
    const Byte Charset = I < 0 ? DsgDefaultCharset : FCalFontCharsetBox->Charsets(I);
    const auto Edit = D->EditSet();
    static_cast<TXDDefaultFontStyle*>(Edit[2])->Font()->SetCharset(Charset);
    static_cast<TXDDefaultMonthStyle*>(Edit[1])->Font()->SetCharset(Charset);
    StyleChanged();
}

namespace {

void SetStyleBit(TFont* Font, TFontStyle Bit, bool On)
{
    const TFontStyles Style = Font->Style();
    // Turns one style bit on or off and keeps the others: turning bold on over italic gives bold
    // and italic.
    Font->SetStyle(On ? Style | StyleBit(Bit) : Style & ~StyleBit(Bit));
}

}

void TXFotoLEDesignFre::CalBoldBtnClick(TObject*)
{
    TXFotoDesignIniObject* D = Design();
    if (FLoading || !D)
        return;
    // Bold and italic change only the font style's font, not the month style's font that the font
    // name also sets.
    SetStyleBit(static_cast<TXDDefaultFontStyle*>(D->EditSet()[2])->Font(), fsBold, FCalBoldBtn->Down());
    StyleChanged();
}

void TXFotoLEDesignFre::CalItalicBtnClick(TObject*)
{
    TXFotoDesignIniObject* D = Design();
    if (FLoading || !D)
        return;
    SetStyleBit(static_cast<TXDDefaultFontStyle*>(D->EditSet()[2])->Font(), fsItalic, FCalItalicBtn->Down());
    StyleChanged();
}

void TXFotoLEDesignFre::DaySpaceBoxChange(TObject*)
{
    TXFotoDesignIniObject* D = Design();
    const Integer I = FDaySpaceBox->ItemIndex();
    // With no entry chosen, the leading stays as it is.
    if (FLoading || !D || I < 0)
        return;
    static_cast<TXDDefaultMonthStyle*>(D->EditSet()[1])->SetDaySpace(I);
    StyleChanged();
}

void TXFotoLEDesignFre::MonthContrastTrackChange(TObject*)
{
    TXFotoDesignIniObject* D = Design();
    if (FLoading || !D)
        return;
    static_cast<TXDDefaultBlendContrast*>(D->EditSet()[4])
        ->SetBlendContrast(ContrastOfTrack(FMonthContrastTrack->Position()));
    StyleChanged();
}

void TXFotoLEDesignFre::TransparencyTrackChange(TObject*)
{
    TXFotoDesignIniObject* D = Design();
    if (FLoading || !D)
        return;
    static_cast<TXDDefaultAlpha*>(D->EditSet()[3])->SetBgAlpha(TransparencyOfTrack(FTransparencyTrack->Position()));
    StyleChanged();
}

void TXFotoLEDesignFre::NotesTransparencyTrackChange(TObject*)
{
    TXFotoDesignIniObject* D = Design();
    if (FLoading || !D)
        return;
    static_cast<TXDDefaultNotesAlpha*>(D->EditSet()[5])
        ->SetNotesAlpha(TransparencyOfTrack(FNotesTransparencyTrack->Position()));
    StyleChanged();
}

void TXFotoLEDesignFre::LayoutViewGroupsItemSelected(TObject* Sender)
{
    TXFotoDesignIniObject* D = Design();
    // The selection's event carries the item's data.
    auto* Template = DynamicCast<TXTemplateItem>(Sender);
    // Nothing is stored when the sender is not a template item.
    if (!D || !Template)
        return;
    D->SetLayoutID(Template->GetName());
    Command(u"layout");
}

void TXFotoLEDesignFre::ColorsBtnClick(TObject*)
{
    TXFotoDesignIniObject* D = Design();
    if (!D)
        return;
    const Integer Monitor = MonitorIndex();
    FCalColorsDlg->SetCaption(LgWord(FW::wColorsCaption));
    FCalColorsDlg->SetUseDefaultColors(D->UseDefaultColors());
    FCalColorsDlg->CalendarColors()->Assign(D->MonthColors()->CalendarColors());
    // The watch tells whether the frame was freed while the modal dialog ran; if it was, nothing
    // of the frame may be touched.
    TLifeWatch Watch(LifeMark());
    if (FCalColorsDlg->Execute() != 1 || Watch.Freed())
        return;
    // The dialog may have run long: the monitor's design is looked up again.
    D = Design();
    // The colours are dropped if the design has gone or another monitor was chosen in the
    // meantime.
    if (!D || MonitorIndex() != Monitor)
        return;
    // The colours go both to the design's month colours and to the month-colour entry of the edit
    // set, and only then is image_style sent.
    D->MonthColors()->CalendarColors()->Assign(FCalColorsDlg->CalendarColors());
    D->SetUseDefaultColors(FCalColorsDlg->UseDefaultColors());
    static_cast<TXDDefaultMonthColor*>(D->EditSet()[0])->CalendarColors()->Assign(FCalColorsDlg->CalendarColors());
    Command(u"image_style");
}

// ---- the dialog ----

void TXFotoLEDesignDialog::InitDialog()
{
    inherited::InitDialog();
    // The content frame is the design frame above, and Frame() finds it again by type.
    SetFrameClass(TXFotoLEDesignFre::StaticClass());
}

TXFotoLEDesignFre* TXFotoLEDesignDialog::Frame() const
{
    // Returns null when the content frame is not a design frame.
    return DynamicCast<TXFotoLEDesignFre>(ContentFrame());
}

void TXFotoLEDesignDialog::LoadFormData()
{
    // The frame gets the engine, settings and templates before the base class loads its data.
    if (TXFotoLEDesignFre* F = Frame())
        F->SetData(FDeskEngine, FDeskSettings, FTemplates);
    inherited::LoadFormData();
}

void TXFotoLEDesignDialog::LanguageChanged()
{
    // The default caption is set before the base class handles the language change.
    SetDefaultCaption(LgWord(FW::wDesignCaption));
    inherited::LanguageChanged();
}
