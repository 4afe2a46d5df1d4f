/*
 * Builds the holidays window: a frame that stacks four editing frames for one holiday, an outer
 * frame with a holiday tree and New and Delete buttons beside it, and the dialogs that host the
 * outer frame. Data flows through the tree gear. The holiday frame hooks the gear's select, store
 * and icon events to its own LoadData, StoreData and the summary frame's icon click, so selecting
 * a node fills all four frames and storing writes them back, only while Dirty. The outer frame
 * hands one gear to the tree and the holiday frame, orders nodes with CompareHolidayDays and fills
 * the tree from the holidays table. The layout is designed at 96 dpi; the button width scales in
 * ChangeScale and is refitted after each alignment.
 */
#include "calendar_windows/XVHolidayFrames.h"
#include "calendar_windows/XVEditors.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/vcl/ExtCtrls.h"
#include <algorithm>

X_REGISTER_CLASS(TXVHolidayFre)
X_REGISTER_CLASS(TXVHolidaysFre)
X_REGISTER_CLASS(TXVHolidaysDialog)
X_REGISTER_CLASS(TXFotoHolidayDialog)

namespace {

constexpr Cardinal wNew = 2164323891u;
constexpr Cardinal wDelete = 2164283548u;
constexpr Cardinal wHolidays = 2164323153u;

// The design at 96 dpi.
constexpr Integer TreeWidth = 200, ButtonRow = 33, Gap = 6;

// A borderless, captionless panel; Size sets both width and height, so whichever side the
// alignment keeps has the wanted size.
TPanel* NewPanel(TWinControl* Owner, TWinControl* Parent, const char16_t* Name, TAlign Align, Integer Size)
{
    auto* Panel = New<TPanel>(Owner);
    Panel->SetName(Name);
    Panel->SetBevelOuter(bvNone);
    Panel->SetShowCaption(false);
    Panel->SetBounds(0, 0, Size, Size);
    Panel->SetAlign(Align);
    Panel->SetParent(Parent);
    return Panel;
}

// Earlier start days first; one day's holidays by their text.
Integer CompareHolidayDays(TXCustomVDataObject* A, TXCustomVDataObject* B)
{
    // Days are compared only when both are events. Otherwise, or on the same start day, the
    // case-blind display text decides.
    auto* EA = DynamicCast<TXCustomVEventObject>(A);
    auto* EB = DynamicCast<TXCustomVEventObject>(B);
    if (EA && EB) {
        // DateOf drops the time, so 3 May 09:00 and 3 May 18:00 tie on the day and go by their
        // text; 3 May before 5 May gives -1 whatever the text.
        const TDateTime DA = DateOf(EA->DTStart()->DDate()), DB = DateOf(EB->DTStart()->DDate());
        if (DA != DB)
            return DA < DB ? -1 : 1;
    }
    return CompareText(A->GetDisplayText(), B->GetDisplayText());
}

}

// ---- holiday frame ----

void TXVHolidayFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetAutoScroll(false);
    SetBounds(0, 0, 340, 400);
    // Stacked from the top in this order.
    Integer Top = 0;
    // Each frame goes at the running Top with alTop, so the alignment keeps creation order; Top
    // then grows by that frame's height.
    auto Stack = [&](TXVDataSkinFre* Frame, const char16_t* Name) {
        Frame->SetName(Name);
        Frame->SetTop(Top);
        Frame->SetAlign(alTop);
        Frame->SetParent(this);
        Top += Frame->Height();
    };
    NewPanel(this, this, u"SpacerPanel", alTop, 3);
    Top = 3;
    FSummaryFrame = New<TXVEventSummaryFre>(this);
    Stack(FSummaryFrame, u"SummaryFrame");
    FDetailsFrame = New<TXVHolidayDetailsFre>(this);
    Stack(FDetailsFrame, u"DetailsFrame");
    FStartFrame = New<TXVHolidayStartFre>(this);
    Stack(FStartFrame, u"StartFrame");
    FRepeatFrame = New<TXVHolidayRepeatFre>(this);
    Stack(FRepeatFrame, u"RepeatFrame");
    // The height is the 3-pixel spacer plus the four frames plus Gap; frames of 100, 80, 60 and
    // 120 give 3 + 360 + 6 = 369.
    SetHeight(Top + Gap);
}

void TXVHolidayFre::BeforeDestruction()
{
    // The gear's events are cleared first, so the gear no longer calls LoadData or StoreData on a
    // frame being destroyed.
    ReleaseGear();
    inherited::BeforeDestruction();
}

void TXVHolidayFre::ReleaseGear()
{
    // All three events are cleared, whoever set them.
    if (TXVTreeGear* G = Gear()) {
        G->OnObjectSelected = nullptr;
        G->OnStoreObject = nullptr;
        G->OnChangeIcon = nullptr;
    }
}

TXVDataSkinFre* TXVHolidayFre::SetGear(TXVTreeGear* Gear)
{
    // Only a different gear, or null, releases the current one; the same gear simply gets its
    // events set again.
    if (Gear != this->Gear())
        ReleaseGear();
    if (Gear) {
        Gear->OnObjectSelected = [this](TObject*) { LoadData(); };
        Gear->OnStoreObject = [this](TObject*) { StoreData(); };
        Gear->OnChangeIcon = [this](TObject* Sender) { FSummaryFrame->EventImageClick(Sender); };
    }
    // The four frames get the gear before LoadData reads the current object into them.
    inherited::SetGear(Gear);
    for (TXVDataSkinFre* Frame :
        std::initializer_list<TXVDataSkinFre*> { FSummaryFrame, FDetailsFrame, FStartFrame, FRepeatFrame })
        Frame->SetGear(Gear);
    LoadData();
    return this;
}

void TXVHolidayFre::LoadData()
{
    // A frame's load may free this frame; after each one the loop stops once the watch reports it
    // freed, touching no further member.
    TLifeWatch Watch(LifeMark());
    for (TXVDataSkinFre* Frame :
        std::initializer_list<TXVDataSkinFre*> { FSummaryFrame, FDetailsFrame, FStartFrame, FRepeatFrame }) {
        Frame->LoadData();
        if (Watch.Freed())
            return;
    }
}

void TXVHolidayFre::StoreData()
{
    TXVTreeGear* G = Gear();
    // Nothing is written without a gear or while nothing changed since the load.
    if (!G || !G->Dirty)
        return;
    for (TXVDataSkinFre* Frame :
        std::initializer_list<TXVDataSkinFre*> { FSummaryFrame, FDetailsFrame, FStartFrame, FRepeatFrame })
        Frame->StoreData();
}

// ---- holidays window frame ----

void TXVHolidaysFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetAutoScroll(false);
    // Sized to the holiday frame first. The holiday frame keeps to the
    // right, the tree takes what the window gains, the buttons its bottom.
    FHolidayFrame = New<TXVHolidayFre>(this);
    FHolidayFrame->SetName(u"HolidayFrame");
    const Integer Height = FHolidayFrame->Height();
    // Width is the tree, a gap on each side of it and the holiday frame: 200 + 12 + 340 = 552.
    SetBounds(0, 0, TreeWidth + 2 * Gap + FHolidayFrame->Width(), Height);
    FTreeFrame = New<TXVTreeFre>(this);
    FTreeFrame->SetName(u"TreeFrame");
    // The tree leaves the button row and a gap at the bottom: 369 - 33 - 6 = 330.
    FTreeFrame->SetBounds(Gap, Gap, TreeWidth, Height - ButtonRow - Gap);
    FTreeFrame->SetAnchors(TAnchors { akLeft, akTop, akRight, akBottom });
    FTreeFrame->SetParent(this);
    FNewBtn = New<TXButton>(this);
    FNewBtn->SetName(u"NewBtn");
    FDeleteBtn = New<TXButton>(this);
    FDeleteBtn->SetName(u"DeleteBtn");
    Integer Left = Gap;
    for (TXButton* Button : { FNewBtn, FDeleteBtn }) {
        // A 25-pixel button 4 pixels into the 33-pixel row leaves 4 below it.
        Button->SetBounds(Left, Height - ButtonRow + 4, FButtonWidth, 25);
        Button->SetAnchors(TAnchors { akLeft, akBottom });
        Button->SetParent(this);
        Left += FButtonWidth + Gap;
    }
    FNewBtn->OnClick = [this](TObject* Sender) { NewBtnClick(Sender); };
    FDeleteBtn->OnClick = [this](TObject* Sender) { DeleteBtnClick(Sender); };
    FHolidayFrame->SetLeft(TreeWidth + 2 * Gap);
    FHolidayFrame->SetAlign(alRight);
    FHolidayFrame->SetParent(this);
}

void TXVHolidaysFre::ChangeScale(Integer M, Integer D)
{
    // Scaled first: the alignment at the end of the scaling fits the
    // buttons.
    FButtonWidth = MulDiv(FButtonWidth, M, D);
    // FButtonWidth is scaled before the inherited scaling, whose alignment runs FitButtons with
    // it: 94 at 144/96 becomes 141.
    inherited::ChangeScale(M, D);
}

void TXVHolidaysFre::AlignControls(TControl* AControl, TRect& Rect)
{
    inherited::AlignControls(AControl, Rect);
    // Fitted as part of the alignment: the anchors keep the designed
    // bounds, and the next alignment starts from them again.
    FControlState.Include(csAligning);
    FitButtons();
    FControlState.Exclude(csAligning);
}

void TXVHolidaysFre::FitButtons()
{
    // A window the screen made narrower than designed narrows the tree;
    // the buttons below it follow rather than run under the holiday frame.
    if (!FTreeFrame || !FNewBtn || !FDeleteBtn)
        return;
    // The New button's distance from the edge is reused as the gap between the buttons.
    const Integer Space = FNewBtn->Left();
    // A 150-wide tree with Space 6 gives (150 - 6) / 2 = 72, under 94, so both buttons are 72; a
    // 200-wide one gives 97, so they stay 94; a negative share becomes 0.
    const Integer Width = std::max<Integer>(0, std::min(FButtonWidth, (FTreeFrame->Width() - Space) / 2));
    FNewBtn->SetWidth(Width);
    // Delete follows New at the same spacing, keeping its own top and height.
    FDeleteBtn->SetBounds(FNewBtn->Left() + Width + Space, FDeleteBtn->Top(), Width, FDeleteBtn->Height());
}

void TXVHolidaysFre::LanguageChanged()
{
    inherited::LanguageChanged();
    FNewBtn->SetCaption(LgWord(wNew));
    FDeleteBtn->SetCaption(LgWord(wDelete));
}

TXVDataSkinFre* TXVHolidaysFre::SetGear(TXVTreeGear* Gear)
{
    inherited::SetGear(Gear);
    // Both get the gear also when it is null.
    FTreeFrame->SetGear(Gear);
    FHolidayFrame->SetGear(Gear);
    if (!Gear)
        return this;
    // Set before any node is added, so AddNode places each holiday in day order.
    Gear->NodeCompare = CompareHolidayDays;
    TXVCalendars* Calendars = Gear->Calendars();
    // Without storage, holidays table or tree, the tree is left as it is.
    if (!Calendars || !Calendars->HolidaysTab() || !Gear->View())
        return this;
    TCustomTreeView* View = Gear->View();
    View->Items()->BeginUpdate();
    View->Items()->Clear();
    TXVDataList* Items = Calendars->HolidaysTab()->Items();
    // Added unselected, so filling selects no holiday.
    for (Integer I = 0; I < Items->Count(); ++I)
        Gear->AddNode(nullptr, Items->Items(I), false);
    View->Items()->EndUpdate();
    return this;
}

void TXVHolidaysFre::NewBtnClick(TObject* Sender)
{
    TXVTreeGear* G = Gear();
    if (!G)
        return;
    TLifeWatch Watch(LifeMark());
    // The holiday starts now; nothing more when no holiday came back or the frame was freed
    // meanwhile.
    if (!G->NewHoliday(nullptr, Now()) || Watch.Freed())
        return;
    // The pre-filled name is selected, so what the user types replaces it.
    TMemo* Memo = FHolidayFrame->SummaryFrame()->SummaryMemo();
    // VCL's SetFocus raises on a control that cannot take the focus, so CanFocus is asked first.
    if (Memo->CanFocus())
        Memo->SetFocus();
    Memo->SelectAll();
}

void TXVHolidaysFre::DeleteBtnClick(TObject* Sender)
{
    if (TXVTreeGear* G = Gear())
        G->DeleteSelected();
}

// ---- dialogs ----

void TXVHolidaysDialog::InitDialog()
{
    inherited::InitDialog();
    // The content is TXVHolidaysFre with a Close command frame in a resizable window.
    SetFrameClass(TXVHolidaysFre::StaticClass());
    SetCommandFrameClass(TXCmdClose::StaticClass());
    XStyle()->SetBorderStyle(bsSizeable);
}

void TXFotoHolidayDialog::InitDialog()
{
    inherited::InitDialog();
    // The caption is set here and again on each language change, before the inherited handling
    // there.
    SetCaption(LgWord(wHolidays));
}

void TXFotoHolidayDialog::LanguageChanged()
{
    SetCaption(LgWord(wHolidays));
    inherited::LanguageChanged();
}

void TXFotoHolidayDialog::SetHostControl(TWinControl* Control)
{
    inherited::SetHostControl(Control);
    // A load waits until both the host and the form exist.
    if (Control && Form())
        LoadFormDataIfNeeded();
}

void TXFotoHolidayDialog::LoadFormData()
{
    // Without a form nothing loads; setting the host control later starts the load.
    if (Form())
        inherited::LoadFormData();
}
