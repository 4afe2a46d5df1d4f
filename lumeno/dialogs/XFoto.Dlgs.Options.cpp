/*
 * Builds, in code, the options page for the desktop controls of one monitor, and the dialog that
 * hosts it. The left column is a list with one row per control item of the chosen monitor: icon,
 * hint, a "show" check box and a hot key editor. The right column holds an icon transparency
 * track, an icon size box and a button for the calendar format. Rows write their item as soon as
 * their check or key changes. Every change goes into the settings at once and is followed by an
 * engine command ("image_style" or "layout"). Changing the monitor saves all rows first and then
 * reloads them. Layout starts from a 96 dpi design and gives up width in order: list, then side
 * column, then the frame scrolls.
 */
#include "lumeno/dialogs/XFoto.Dlgs.Options.h"
#include "framework/core/XCore.Locale.h"
#include "framework/core/XSpark.App.h"
#include "framework/forms/XSpark.VCL.Dlgs.Locale.h"
#include "framework/forms/XSpark.VCL.Edits.h"
#include "framework/graphics/XExtCtrls.GroupPanels.h"
#include "framework/graphics/XMedia.VCL.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/dialogs/XFoto.Dlgs.Layout.h"
#include "lumeno/dialogs/XFoto.Dlgs.Words.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

X_REGISTER_CLASS(TXIDeskIconPanel)
X_REGISTER_CLASS(TXIDeskIconPanels)
X_REGISTER_CLASS(TXIDeskIconPanelsBox)
X_REGISTER_CLASS(TXFotoLEOptionsFre)
X_REGISTER_CLASS(TXFotoLEOptionsDialog)

namespace FW = FotoDlgWords;
using FotoDlgLayout::Place;

namespace {

// The design at 96 dpi: the control list at the left, the picture settings
// beside it.
constexpr Integer OptFrameWidth = 600, OptFrameHeight = 440;
// At 96 dpi the list spans 8 to 418. The side column starts 8 later, at 426, and its 166 end at
// 592, leaving the same 8 to the frame's width of 600.
constexpr Integer OptListWidth = 410, OptSideLeft = 426, OptSideWidth = 166;
// Narrower than designed, the list keeps at least the height of the
// column beside it.
constexpr Integer OptListLeastHeight = 145;
// One row of the control list; its hot key editor at the right, at least
// wide enough for a key with two modifiers.
constexpr Integer OptRowWidth = 390, OptRowHeight = 79;
// Designed row: editor at 261 plus 121 ends at 382, leaving 8 to the row's 390; the editor may
// shrink to OptKeyLeast (72) before the row is packed.
constexpr Integer OptCheckLeft = 8, OptCheckTop = 52, OptCheckWidth = 170, OptCheckHeight = 17;
constexpr Integer OptKeyLabelLeft = 180, OptKeyLabelTop = 53, OptKeyLabelWidth = 78, OptKeyLabelHeight = 15;
constexpr Integer OptKeyLeft = 261, OptKeyTop = 50, OptKeyWidth = 121, OptKeyHeight = 21, OptKeyLeast = 72;
// A narrow row packs the check box, the label and the editor from the
// left with these gaps.
constexpr Integer OptPackedGap = 12, OptLabelGap = 4;

// Used both for the packed hot key label and for the least widths of the side column's captions.
Integer LabelWidthOf(const String& Caption, TFont* Font)
{
    return MeasureTextWidth(Caption, Font) + 1;
}

// Right of the hot key editor, as the designed row places it.
Integer RowRightMargin()
{
    // Each edge is scaled on its own, so the margin matches the rounding of the designed places;
    // at 96 dpi it is 390 - 261 - 121 = 8.
    return ScaleToDPI(OptRowWidth) - ScaleToDPI(OptKeyLeft) - ScaleToDPI(OptKeyWidth);
}

// The least width of a row, packed, in Font.
Integer LeastRowWidth(TFont* Font)
{
    // At 96 dpi this is 8 + check box + 12 + label + 4 + 72 + 8, that is 104 plus the widths the
    // two captions need in Font.
    return ScaleToDPI(OptCheckLeft) + CheckBoxWidth(LgWord(FW::wShowControl), Font) + ScaleToDPI(OptPackedGap) +
        LabelWidthOf(LgWord(FW::wHotKey), Font) + ScaleToDPI(OptLabelGap) + ScaleToDPI(OptKeyLeast) + RowRightMargin();
}

}

Integer TrackOfIconAlpha(Integer Alpha)
{
    // Integer tenths, clamped first: 255 gives 25, 128 gives 12, a negative alpha gives 0.
    return std::clamp(Alpha, 0, 255) / 10;
}

Byte IconAlphaOfTrack(Integer Position)
{
    // Position 25 or more means fully opaque 255 rather than 250; 12 gives 120. A round trip keeps
    // alpha only in steps of ten (128 → 12 → 120).
    return Position >= 25 ? 255 : Byte(std::clamp(Position, 0, 25) * 10);
}

Integer EntryOfIconSize(Integer Size)
{
    // Entries are 0 for 48, 1 for 32 and 2 for 24; any other size shows as entry 1.
    return Size == 24 ? 2 : Size == 48 ? 0 : 1;
}

Integer IconSizeOfEntry(Integer Entry)
{
    // Any entry but 0 and 2, including -1 for no selection, stores 32.
    return Entry == 0 ? 48 : Entry == 2 ? 24 : 32;
}

// ---- one row ----

void TXIDeskIconPanel::Create(TComponent* AOwner)
{
    // FCreating is set only while the inherited Create runs; the controls are made after it has
    // finished.
    FCreating = true;
    inherited::Create(AOwner);
    FCreating = false;
    CreateControls();
}

void TXIDeskIconPanel::CreateControls()
{
    // The row starts at its designed size; the list later widens it to its client. This SetBounds
    // may reach Resize before the editor exists, which ArrangeHotKey allows for.
    SetBounds(Left(), Top(), ScaleToDPI(OptRowWidth), ScaleToDPI(OptRowHeight));
    auto Scaled = [](Integer V) { return ScaleToDPI(V); };
    FImage = Place<TXImage>(this, this, Scaled(8), Scaled(8), Scaled(32), Scaled(32));
    FImage->SetPosition(ipBestFit);
    FImage->SetBevelStyle(bvNone);
    FHintLabel = Place<TLabel>(this, this, Scaled(52), Scaled(16), Scaled(330), Scaled(15));
    FCheckBox = Place<TXCheckBox>(this, this, Scaled(OptCheckLeft), Scaled(OptCheckTop), Scaled(OptCheckWidth),
        Scaled(OptCheckHeight));
    FHotKeyLabel = Place<TLabel>(this, this, Scaled(OptKeyLabelLeft), Scaled(OptKeyLabelTop), Scaled(OptKeyLabelWidth),
        Scaled(OptKeyLabelHeight));
    FHotKey =
        Place<THotKey>(this, this, Scaled(OptKeyLeft), Scaled(OptKeyTop), Scaled(OptKeyWidth), Scaled(OptKeyHeight));
    UpdateTexts();
}

void TXIDeskIconPanel::Resize()
{
    inherited::Resize();
    ArrangeHotKey();
}

void TXIDeskIconPanel::ArrangeHotKey()
{
    // No editor yet, as while CreateControls sets the row's bounds: nothing to arrange.
    if (!FHotKey)
        return;
    // The list makes its rows as wide as its client, which its scroll bar
    // and a narrow page narrow: the editor gives way, at its designed place
    // while it keeps its least width, else the check box, the label and the
    // editor are packed from the left.
    const Integer Right = Width() - RowRightMargin();
    const Integer Least = ScaleToDPI(OptKeyLeast);
    Integer CheckWidth = ScaleToDPI(OptCheckWidth);
    Integer LabelLeft = ScaleToDPI(OptKeyLabelLeft);
    Integer LabelWidth = ScaleToDPI(OptKeyLabelWidth);
    Integer KeyLeft = ScaleToDPI(OptKeyLeft);
    // At 96 dpi a 390-wide row gives Right 382 and room 121 ≥ 72, so the design stands. A 300-wide
    // row gives Right 292 and room 31, so it is packed. For example, a 100-wide check box puts the
    // label at 120; a 50-wide label then puts the editor at 174 with width 118.
    if (Right - KeyLeft < Least) {
        CheckWidth = CheckBoxWidth(FCheckBox->Caption(), FCheckBox->Font());
        LabelLeft = ScaleToDPI(OptCheckLeft) + CheckWidth + ScaleToDPI(OptPackedGap);
        LabelWidth = LabelWidthOf(FHotKeyLabel->Caption(), FHotKeyLabel->Font());
        KeyLeft = LabelLeft + LabelWidth + ScaleToDPI(OptLabelGap);
    }
    FCheckBox->SetBounds(FCheckBox->Left(), FCheckBox->Top(), CheckWidth, FCheckBox->Height());
    FHotKeyLabel->SetBounds(LabelLeft, FHotKeyLabel->Top(), LabelWidth, FHotKeyLabel->Height());
    // At least 1 wide, even when the packed row still does not fit.
    FHotKey->SetBounds(KeyLeft, FHotKey->Top(), std::max(Right - KeyLeft, 1), FHotKey->Height());
}

void TXIDeskIconPanel::UpdateTexts()
{
    if (FHotKeyLabel)
        FHotKeyLabel->SetCaption(LgWord(FW::wHotKey));
    if (FCheckBox)
        FCheckBox->SetCaption(LgWord(FW::wShowControl));
    ArrangeHotKey();
}

// Null when the row's data is not a desktop control item; the callers then leave the row as it is.
TXFotoDeskIconItem* TXIDeskIconPanel::Item() const
{
    return DynamicCast<TXFotoDeskIconItem>(Data());
}

void TXIDeskIconPanel::LoadData()
{
    TXFotoDeskIconItem* I = Item();
    if (!I)
        return;
    FHintLabel->SetCaption(I->Hint);
    // The row's state comes first; the check box is set only where it differs from it.
    SetChecked(I->Visible());
    UpdateCheck();
}

void TXIDeskIconPanel::UpdateCheck()
{
    if (FCheckBox && FCheckBox->Checked() != Checked())
        FCheckBox->SetChecked(Checked());
}

void TXIDeskIconPanel::AfterAdd()
{
    // No key without a modifier and none with Shift alone. The editor is cleared before it takes
    // the item's stored key, so a row with no item shows none.
    FHotKey->SetInvalidKeys({ hcNone, hcShift });
    FHotKey->SetModifiers({});
    FHotKey->SetHotKey(0);
    if (TXFotoDeskIconItem* I = Item())
        FHotKey->SetHotKey(I->HotKey());
    // Only a row in a group gets the handlers, so only such a row writes its edits back.
    if (Group()) {
        FCheckBox->OnClick = [this](TObject*) { CheckBoxClicked(); };
        FHotKey->OnChange = [this](TObject*) { DataChanged(); };
    }
    auto* Gear = DynamicCast<TXIDeskIconPanels>(Panels());
    TXImageItem* Picture = nullptr;
    // The picture is looked up by the item's name in the images box given to the list; without a
    // list, box or item it stays null.
    if (Gear && Gear->Images() && Item())
        Picture = static_cast<TXImageItem*>(Gear->Images()->Images()->FindByName(Item()->GetName()));
    FImage->AssignImageItem(Picture);
}

void TXIDeskIconPanel::CheckBoxClicked()
{
    // A click that leaves the box at the row's state does nothing.
    if (FCheckBox->Checked() == Checked())
        return;
    // SetChecked runs the list's check handlers, which send an engine command; the watch tells
    // whether this row still exists before SaveData touches it.
    TLifeWatch Watch(LifeMark());
    SetChecked(FCheckBox->Checked());
    if (!Watch.Freed())
        SaveData();
}

void TXIDeskIconPanel::DataChanged()
{
    // The item is written before the inherited notice, so whoever is told sees the new key.
    SaveData();
    inherited::DataChanged();
}

void TXIDeskIconPanel::SaveData()
{
    if (TXFotoDeskIconItem* I = Item()) {
        // Both the key and the visibility are written from the controls, whichever of them
        // changed.
        I->SetHotKey(FHotKey->HotKey());
        I->SetVisible(FCheckBox->Checked());
    }
}

// ---- the list ----

void TXIDeskIconPanels::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Rows are desktop icon panels, and groups are single group panels.
    SetPanelClass(TXIDeskIconPanel::StaticClass());
    SetGroupPanelClass(TXISingleGroupPanel::StaticClass());
}

void TXIDeskIconPanels::SetImages(TXImagesBox* Value)
{
    // Registering the same box twice is avoided; a box that is freed clears FImages in
    // Notification.
    if (FImages == Value)
        return;
    if (FImages)
        FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages)
        FImages->FreeNotification(this);
}

void TXIDeskIconPanels::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages)
        FImages = nullptr;
}

void TXIDeskIconPanelsBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The list is owned by the box and spans its full width, which is what makes the rows as wide
    // as the client.
    FGroups = New<TXIDeskIconPanels>(this);
    FGroups->SetHost(this);
    FGroups->SetFullWidth(true);
}

void TXIDeskIconPanelsBox::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // A freed list is dropped, so UpdateLayout no longer reaches it.
    if (Operation == opRemove && AComponent == FGroups)
        FGroups = nullptr;
}

void TXIDeskIconPanelsBox::UpdateLayout()
{
    if (!FGroups)
        return;
    FGroups->SetFullWidth(true);
    FGroups->UpdateFullWidth();
    FGroups->Relayout();
}

// ---- the frame ----

void TXFotoLEOptionsFre::InitFrame()
{
    inherited::InitFrame();
    // The numbers below are the unscaled 96 dpi design; the dialog scales the frame afterwards.
    SetBounds(0, 0, OptFrameWidth, OptFrameHeight);
    FLabel1 = Place<TLabel>(this, this, 8, 11, 170, 15);
    FMonitorsBox = Place<TXMonitorsComboBox>(this, this, 196, 8, 300, 21);
    FMonitorsBox->OnChange = [this](TObject* Sender) { MonitorsBoxChange(Sender); };
    // Placed at the frame's size by ArrangeColumns.
    FGroupBox1 = Place<TXGroupBox>(this, this, 8, 40, OptListWidth, OptFrameHeight - 48);
    FHotView = Place<TXIDeskIconPanelsBox>(this, FGroupBox1, 8, 18, OptListWidth - 16, OptFrameHeight - 48 - 26);
    FHotView->SetAnchors({ akLeft, akTop, akRight, akBottom });
    FHotView->Groups()->OnItemCheckChanged = [this](TObject* Sender) { HotViewGroupsItemCheckChanged(Sender); };

    FIconTransparencyGroup = Place<TXGroupBox>(this, this, OptSideLeft, 40, OptSideWidth, 56);
    FIconTransparencyTrack = Place<TXTrackBar>(this, FIconTransparencyGroup, 6, 18, OptSideWidth - 12, 30);
    // Track range 5 to 25 covers alpha from 50 to 255 in steps of ten.
    FIconTransparencyTrack->SetRange(5, 25);
    FIconTransparencyTrack->SetMinPosition(5);
    FIconTransparencyTrack->SetMaxPosition(25);
    FIconTransparencyTrack->OnChange = [this](TObject* Sender) { IconTransparencyTrackChange(Sender); };
    FIconSizeGroup = Place<TXGroupBox>(this, this, OptSideLeft, 100, OptSideWidth, 52);
    FIconSizeBox = Place<TXComboBox>(this, FIconSizeGroup, 8, 20, OptSideWidth - 16, 21);
    FIconSizeBox->SetStyle(csDropDownList);
    FIconSizeBox->OnChange = [this](TObject* Sender) { IconSizeBoxChange(Sender); };
    FOtherBtn = Place<TXButton>(this, this, OptSideLeft, 160, OptSideWidth, 25);
    FOtherBtn->OnClick = [this](TObject* Sender) { OtherBtnClick(Sender); };
    // Owned by the frame and reused by every OtherBtnClick.
    FLocaleDlg = New<TXLocaleDialog>(this);
}

void TXFotoLEOptionsFre::FrameResized()
{
    inherited::FrameResized();
    ArrangeColumns();
}

void TXFotoLEOptionsFre::ArrangeColumns()
{
    // Setting bounds below can resize the frame and come back through FrameResized; the flag stops
    // that re-entry. Without FOtherBtn, InitFrame has not made the controls yet.
    if (FArranging || !FOtherBtn)
        return;
    FArranging = true;
    // Both ends are scaled, so a width meets the scaled places of its neighbours without a
    // rounding gap.
    auto Span = [](Integer Left, Integer Width) { return ScaleToDPI(Left + Width) - ScaleToDPI(Left); };
    const Integer Margin = ScaleToDPI(8);
    const Integer DesignedList = Span(8, OptListWidth), DesignedSide = Span(OptSideLeft, OptSideWidth);
    // At 96 dpi the gap is 426 - 418 = 8.
    const Integer Gap = ScaleToDPI(OptSideLeft) - ScaleToDPI(8 + OptListWidth);
    // Twice: a scroll bar the frame shows or hides changes its client.
    for (Integer Pass = 0; Pass < 2; ++Pass) {
        const Integer Width = ClientWidth(), Height = ClientHeight();
        if (Width <= 0 || Height <= 0)
            break;
        // Narrower than designed, the list gives way first, down to where
        // its rows keep their least width beside its scroll bar; then the
        // column beside it, down to its widest caption; only then does the
        // frame scroll.
        Integer Short = std::max(Span(0, OptFrameWidth) - Width, 0);
        // A hidden scroll bar's size is counted anyway, so rows keep their least width if it
        // appears later.
        const Integer BarRoom = FHotView->VertScrollBar()->IsScrollBarVisible() ? 0 : FHotView->VertScrollBar()->Size();
        const Integer ListChrome = FGroupBox1->Width() - FHotView->ClientWidth() + BarRoom;
        // A row's font measures the least width; without rows, the frame's font does.
        TXIPanel* Row = Rows() ? Rows()->MakePanel(0) : nullptr;
        TFont* RowFont = Row ? Row->Font() : Font();
        // Never demands more than the designed width.
        const Integer ListLeast = std::min(DesignedList, LeastRowWidth(RowFont) + ListChrome);
        const Integer List = std::max(DesignedList - Short, ListLeast);
        Short -= DesignedList - List;
        Integer SideLeast = 0;
        for (TControl* Captioned : { static_cast<TControl*>(FIconTransparencyGroup),
                 static_cast<TControl*>(FIconSizeGroup), static_cast<TControl*>(FOtherBtn) })
            SideLeast = std::max(SideLeast, LabelWidthOf(Captioned->Caption(), Captioned->Font()) + 2 * Margin);
        // The side column takes what the list could not give. It never goes below its widest
        // caption plus margins, unless that is wider than designed.
        const Integer Side = std::max(DesignedSide - Short, std::min(DesignedSide, SideLeast));
        // Places in the content, which a scrolled frame shows moved.
        const Integer Origin = FGroupBox1->Left() - Margin;
        const Integer SideLeft = Origin + Margin + List + Gap;
        // The list fills the height below the top row (40) less a margin, and is never lower than
        // 145 scaled.
        const Integer ListHeight = std::max(Height - ScaleToDPI(40) - Margin, ScaleToDPI(OptListLeastHeight));
        // The monitor box reaches the frame's right margin, between the smaller of the side's
        // least width and its designed 300 at most.
        FMonitorsBox->SetBounds(FMonitorsBox->Left(), FMonitorsBox->Top(),
            std::clamp(Width - (FMonitorsBox->Left() - Origin) - Margin, std::min(SideLeast, Span(196, 300)),
                Span(196, 300)),
            FMonitorsBox->Height());
        FGroupBox1->SetBounds(FGroupBox1->Left(), FGroupBox1->Top(), List, ListHeight);
        FHotView->SetBounds(FHotView->Left(), FHotView->Top(), List - 2 * FHotView->Left(),
            ListHeight - FHotView->Top() - Margin);
        for (TControl* Box : { static_cast<TControl*>(FIconTransparencyGroup), static_cast<TControl*>(FIconSizeGroup),
                 static_cast<TControl*>(FOtherBtn) })
            Box->SetBounds(SideLeft, Box->Top(), Side, Box->Height());
        for (TControl* Inner : { static_cast<TControl*>(FIconTransparencyTrack), static_cast<TControl*>(FIconSizeBox) })
            Inner->SetBounds(Inner->Left(), Inner->Top(), Side - 2 * Inner->Left(), Inner->Height());
        // A second pass is needed only when the first one changed the client by showing or hiding
        // a scroll bar.
        if (ClientWidth() == Width && ClientHeight() == Height)
            break;
    }
    FArranging = false;
}

void TXFotoLEOptionsFre::LanguageChanged()
{
    inherited::LanguageChanged();
    if (!FLabel1)
        return;
    FLabel1->SetCaption(LgWord(FW::wMonitorSettings) + u":");
    FGroupBox1->SetCaption(LgWord(FW::wDesktopControls));
    FIconTransparencyGroup->SetCaption(LgWord(FW::wIconTransparency));
    FIconSizeGroup->SetCaption(LgWord(FW::wIconSize));
    // Refilling the box clears its selection, so the chosen entry is put back afterwards.
    const Integer Chosen = FIconSizeBox->ItemIndex();
    FIconSizeBox->Items()->Clear();
    for (Cardinal Id : FW::wIconSizes)
        FIconSizeBox->Items()->Add(LgWord(Id));
    FIconSizeBox->SetItemIndex(Chosen);
    FOtherBtn->SetCaption(LgWord(FW::wOtherSettings));
    if (TXIPanelList* List = Rows())
        for (Integer I = 0; I < List->Count(); ++I)
            if (auto* Row = DynamicCast<TXIDeskIconPanel>(List->Panel(I)))
                Row->UpdateTexts();
    // The least widths follow the words.
    ArrangeColumns();
}

Integer TXFotoLEOptionsFre::MonitorIndex() const
{
    return GetItemIndexOrZero(FMonitorsBox);
}

TXFotoDeskIconIniObject* TXFotoLEOptionsFre::DeskIcons() const
{
    if (!FDeskSettings)
        return nullptr;
    TXFotoDeskMonitorIniCollection* Monitors = FDeskSettings->Monitors();
    const Integer I = MonitorIndex();
    // A monitor index outside the collection gives null, and callers then change nothing.
    return I >= 0 && I < Monitors->Count() ? Monitors->Items(I)->DeskIcons() : nullptr;
}

TXIPanelList* TXFotoLEOptionsFre::Rows() const
{
    TXIDeskIconPanels* Gear = FHotView ? FHotView->Groups() : nullptr;
    // LoadMonitor adds a single group, so the rows are the first group's panels.
    return Gear && Gear->Groups()->Count() > 0 ? Gear->Groups()->GetItem(0) : nullptr;
}

void TXFotoLEOptionsFre::Command(Integer Monitor, const String& Name)
{
    // Without an engine nothing is sent; the settings keep the change regardless.
    if (FEngine)
        FEngine->Command(this, Monitor, xhtCustom, {}, Name, {});
}

void TXFotoLEOptionsFre::SetData(TXCustomFotoDeskEngine* Engine, TXFotoDeskIniObject* DeskSettings,
    TXImagesBox* ControlImages, TXFormatSettingsObject* CalendarFormat)
{
    FEngine = Engine;
    FDeskSettings = DeskSettings;
    FCalendarFormat = CalendarFormat;
    // The images box is set before the rows are made, so AfterAdd finds their pictures.
    FHotView->Groups()->SetImages(ControlImages);
    LoadMonitor();
}

void TXFotoLEOptionsFre::LoadMonitor()
{
    TXFotoDeskIconIniObject* Icons = DeskIcons();
    if (!Icons)
        return;
    // The monitor whose items the rows now edit.
    FShown = MonitorIndex();
    // While set, the track, size box and check handlers ignore what loading changes, so nothing is
    // written back and no command is sent.
    FLoading = true;
    FIconTransparencyTrack->SetPosition(TrackOfIconAlpha(Icons->IconAlpha()));
    FIconSizeBox->SetItemIndex(EntryOfIconSize(Icons->IconSize()));
    // A row shows its item's check as it is added: no change to tell.
    TXIDeskIconPanels* Gear = FHotView->Groups();
    // The rows take this monitor's control items themselves as data, so their edits go straight
    // into its settings.
    Gear->Clear();
    if (TXIPanelList* List = Gear->AddGroup()) {
        TXFotoDeskIconCollection* Controls = Icons->Controls();
        for (Integer I = 0; I < Controls->Count(); ++I)
            List->AddPanel(Controls->Items(I));
    }
    FLoading = false;
}

void TXFotoLEOptionsFre::SaveAllRows()
{
    if (TXIPanelList* List = Rows())
        List->SaveAllData();
}

void TXFotoLEOptionsFre::MonitorsBoxChange(TObject*)
{
    // The rows edit the items of the monitor shown so far.
    SaveAllRows();
    LoadMonitor();
}

void TXFotoLEOptionsFre::IconTransparencyTrackChange(TObject*)
{
    TXFotoDeskIconIniObject* Icons = DeskIcons();
    if (FLoading || !Icons)
        return;
    // Example: track 12 stores alpha 120, then the engine is told "image_style" for the selected
    // monitor.
    Icons->SetIconAlpha(IconAlphaOfTrack(FIconTransparencyTrack->Position()));
    Command(MonitorIndex(), u"image_style");
}

void TXFotoLEOptionsFre::IconSizeBoxChange(TObject*)
{
    TXFotoDeskIconIniObject* Icons = DeskIcons();
    if (FLoading || !Icons)
        return;
    // The entry becomes 48, 32 or 24; no selection stores 32.
    Icons->SetIconSize(IconSizeOfEntry(FIconSizeBox->ItemIndex()));
    Command(MonitorIndex(), u"image_style");
}

void TXFotoLEOptionsFre::HotViewGroupsItemCheckChanged(TObject*)
{
    // The row has already written its item; this only tells the engine.
    if (!FLoading)
        Command(MonitorIndex(), u"image_style");
}

void TXFotoLEOptionsFre::OtherBtnClick(TObject*)
{
    if (!FCalendarFormat)
        return;
    // The dialog edits a copy. It is taken back only on result 1, and only if the frame outlived
    // the modal run; the "layout" command then goes for monitor 0.
    FLocaleDlg->Data()->Settings = FCalendarFormat->Settings;
    TLifeWatch Watch(LifeMark());
    if (FLocaleDlg->Execute() != 1 || Watch.Freed())
        return;
    FCalendarFormat->Settings = FLocaleDlg->Data()->Settings;
    Command(0, u"layout");
}

// ---- the dialog ----

void TXFotoLEOptionsDialog::InitDialog()
{
    inherited::InitDialog();
    // The frame class must be set before the form builds its content frame.
    SetFrameClass(TXFotoLEOptionsFre::StaticClass());
}

TXFotoLEOptionsFre* TXFotoLEOptionsDialog::Frame() const
{
    return DynamicCast<TXFotoLEOptionsFre>(ContentFrame());
}

void TXFotoLEOptionsDialog::LoadFormData()
{
    // The frame gets its data before the inherited load; without a frame only the inherited load
    // runs.
    if (TXFotoLEOptionsFre* F = Frame())
        F->SetData(FDeskEngine, FDeskSettings, FControlImages, FCalendarFormat);
    inherited::LoadFormData();
}

void TXFotoLEOptionsDialog::SaveFormData()
{
    inherited::SaveFormData();
    TXFotoLEOptionsFre* F = Frame();
    // Rows are written only while SaveFlag is set. Clearing it makes a second save write nothing
    // more until the flag is set again.
    if (!F || !FDeskSettings || !SaveFlag)
        return;
    SaveFlag = false;
    F->SaveAllRows();
}

void TXFotoLEOptionsDialog::LanguageChanged()
{
    // The caption is set before the inherited language change runs.
    SetDefaultCaption(LgWord(FW::wOptionsCaption));
    inherited::LanguageChanged();
}
