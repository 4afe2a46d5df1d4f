// The Images page: the position table, the monitor's values on the page,
// the thumbnail sizes, and pack groups that keep their own copies.
#include "lumeno/tests/SettingsPagesFixture.h"
#include "framework/graphics/XExtCtrls.GroupPanels.h"
#include "framework/graphics/XImagePanels.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "lumeno/dialogs/XFoto.Dlgs.Images.h"

using namespace LumenoTesting;

namespace {

class ImagesPage : public SettingsPages {
protected:
    void SetUp() override
    {
        SettingsPages::SetUp();
        Dialog.reset(New<TXFotoImagesDialog>(static_cast<TComponent*>(nullptr)));
        Dialog->SetDeskEngine(Engine.get());
        Dialog->SetDeskSettings(Ini->Desktop());
    }
    void TearDown() override
    {
        Dialog.reset();
        Heads.clear();
        SettingsPages::TearDown();
    }
    TXFotoImagesFre* Open()
    {
        EXPECT_TRUE(Dialog->ShowForm());
        Pump();
        Sent();
        return Dialog->Frame();
    }
    // A header of a pack "<Name>.wfp" with a group title and Count
    // pictures "<Name><I>".
    TXFotoPackHeader* Pack(const String& Name, const String& GroupTitle, Integer Count)
    {
        Heads.emplace_back(New<TXFotoPackHeader>());
        TXFotoPackHeader* H = Heads.back().get();
        H->FileName = u"<data>Pictures/" + Name + u".wfp";
        H->TitleText = Name;
        H->GroupTitleText = GroupTitle;
        for (Integer I = 0; I < Count; ++I)
            H->FotoNames()->Add(Name + IntToStr(I));
        return H;
    }

    TOwnedPtr<TXFotoImagesDialog> Dialog;
    std::vector<TOwnedPtr<TXFotoPackHeader>> Heads;
};

}

TEST(ImagesPositions, TheBoxEntriesStoreAndShowTheTable)
{
    struct {
        Integer Entry;
        TXImagePosition Resized, Kept;
    } const Rows[] = {
        { 0, ipCenter, ipDownScaledCenter },
        { 1, ipBestFit, ipDownScaledBestFit },
        { 2, ipStretch, ipStretch },
        { 3, ipFitWidth, ipFitWidth },
        { 4, ipFitHeight, ipFitHeight },
        { 5, ipTile, ipTile },
        { 6, ipColorOnly, ipColorOnly },
        { -1, ipDefault, ipDefault },
        { 7, ipDefault, ipDefault },
    };
    for (const auto& R : Rows) {
        SCOPED_TRACE(R.Entry);
        EXPECT_EQ(ImagePositionOfEntry(R.Entry, true), R.Resized);
        EXPECT_EQ(ImagePositionOfEntry(R.Entry, false), R.Kept);
        if (R.Entry < 0 || R.Entry > 6)
            continue;
        // And back: the entry, and whether resizing shows checked.
        EXPECT_EQ(EntryOfImagePosition(R.Resized), R.Entry);
        EXPECT_EQ(EntryOfImagePosition(R.Kept), R.Entry);
        EXPECT_TRUE(ImagePositionResizes(R.Resized));
        EXPECT_EQ(ImagePositionResizes(R.Kept), R.Entry > 1);
    }
    // Positions without an entry show the first.
    EXPECT_EQ(EntryOfImagePosition(ipDefault), 0);
    EXPECT_EQ(EntryOfImagePosition(ipCustom), 0);
}

TEST_F(ImagesPage, TheMonitorsValuesShowAndEveryChangeIsStoredAtOnce)
{
    TXFotoPackIniObject* Second = MonitorItem(1)->FotoPack();
    Second->SetFrequency(wfCustom);
    Second->SetThnSize(thnLarge);
    MonitorItem(1)->Design()->SetImagePosition(ipTile);
    TXFotoImagesFre* F = Open();
    ASSERT_NE(F, nullptr);
    ASSERT_EQ(F->MonitorsBox()->Items()->Count(), 2);
    F->MonitorsBox()->SetItemIndex(1);
    F->MonitorsBoxChange(nullptr);
    // wfCustom has no entry; choosing one replaces it.
    EXPECT_EQ(F->FrequencyBox()->ItemIndex(), -1);
    F->FrequencyBox()->SetItemIndex(3);
    F->FrequencyBoxChange(nullptr);
    EXPECT_EQ(Second->Frequency(), wfHourly);
    EXPECT_EQ(F->ThnSizeBox()->ItemIndex(), 2);
    // Tile: no resizing box.
    EXPECT_EQ(F->PositionBox()->ItemIndex(), 5);
    EXPECT_FALSE(F->EnableImageResizingBtn()->Visible());
    // Centre with resizing off stores the down-scaled centre; resizing on
    // then stores the centre; each shows the picture again.
    F->PositionBox()->SetItemIndex(0);
    F->PositionBoxChange(nullptr);
    EXPECT_EQ(MonitorItem(1)->Design()->ImagePosition(), ipCenter);
    EXPECT_TRUE(F->EnableImageResizingBtn()->Visible());
    F->EnableImageResizingBtn()->SetChecked(false);
    EXPECT_EQ(MonitorItem(1)->Design()->ImagePosition(), ipDownScaledCenter);
    F->EnableImageResizingBtn()->SetChecked(true);
    EXPECT_EQ(MonitorItem(1)->Design()->ImagePosition(), ipCenter);
    EXPECT_EQ(Sent(), (TSentList { { 1, u"image" }, { 1, u"image" }, { 1, u"image" } }));
    // The first monitor kept its own values.
    EXPECT_EQ(MonitorItem(0)->Design()->ImagePosition(), ipCustom);
    EXPECT_NE(FotoSettings(0)->Frequency(), wfHourly);
}

TEST_F(ImagesPage, ThumbnailSizesAndTheRefreshOnlyWhenTheSizeChanges)
{
    TXFotoImagesFre* F = Open();
    struct {
        TXThnSize Size;
        Integer Width, Height;
    } const Sizes[] = { { thnSmall, 96, 64 }, { thnMedium, 128, 85 }, { thnLarge, 192, 128 } };
    for (const auto& S : Sizes) {
        FotoSettings(0)->SetThnSize(S.Size);
        Dialog->ApplyThumbnailSize();
        TXIThnPanels* G = F->ImagesView()->Groups();
        EXPECT_EQ(G->ThnWidth(), S.Width);
        EXPECT_EQ(G->ThnHeight(), S.Height);
        EXPECT_EQ(G->Border(), 3);
    }
    // Any other value changes no size; the page is emptied all the same.
    Dialog->AddPack(Pack(u"Sea", {}, 2));
    FotoSettings(0)->SetThnSize(TXThnSize(3));
    Dialog->ApplyThumbnailSize();
    EXPECT_EQ(F->ImagesView()->Groups()->ThnWidth(), 192);
    EXPECT_EQ(F->ImagesView()->Groups()->Groups()->Count(), 0);
    // The size set already: no refresh; another: stored and refreshed.
    FotoSettings(0)->SetThnSize(thnMedium);
    F->ThnSizeBox()->SetItemIndex(1);
    F->ThnSizeBoxChange(nullptr);
    EXPECT_TRUE(Sent().empty());
    F->ThnSizeBox()->SetItemIndex(0);
    F->ThnSizeBoxChange(nullptr);
    EXPECT_EQ(FotoSettings(0)->ThnSize(), thnSmall);
    EXPECT_EQ(Sent(), (TSentList { { 0, u"refresh" } }));
}

TEST_F(ImagesPage, PacksOfOneGroupTitleShareAGroupAndStoreUnderEachKey)
{
    TXFotoImagesFre* F = Open();
    Dialog->ApplyThumbnailSize();
    TXFotoPackHeader* Winter = Pack(u"Winter", u"Seasons", 2);
    Dialog->AddPack(Winter);
    TXFotoPackHeader* Summer = Pack(u"Summer", u"Seasons", 1);
    Dialog->AddPack(Summer);
    // The second picture of "Sea" is hidden on monitor 0 already.
    TXFotoPackHeader* Sea = Pack(u"Sea", {}, 2);
    TXFotoDeskIniItem* Hidden = Ini->Desktop()->Fotos()->Add();
    Hidden->SetName(Sea->FileName + u"!Sea1");
    Hidden->SetHiddenOn(0, true);
    FotoSettings(0)->UnCheckedGroups()->Add(FotoPackKey(Sea));
    Dialog->AddPack(Sea);

    TXIThnPanels* G = F->ImagesView()->Groups();
    ASSERT_EQ(G->Groups()->Count(), 2);
    TXIPanelList* Seasons = G->Groups()->GetItem(0);
    TXIPanelList* Own = G->Groups()->GetItem(1);
    EXPECT_EQ(Seasons->Count(), 3);
    EXPECT_EQ(Seasons->MakeGroupPanel()->Caption(), u"Seasons");
    EXPECT_EQ(Own->MakeGroupPanel()->Caption(), u"Sea");
    EXPECT_EQ(F->GroupKeys(0), (std::vector<String> { FotoPackKey(Winter), FotoPackKey(Summer) }));
    EXPECT_FALSE(Own->MakeGroupPanel()->Checked());
    EXPECT_TRUE(Own->MakePanel(0)->Checked());
    EXPECT_FALSE(Own->MakePanel(1)->Checked());

    // The catalogue's headers go (a rescan): the page keeps its own copies.
    Heads.clear();
    Seasons->MakeGroupPanel()->SetChecked(false);
    Seasons->MakePanel(1)->SetChecked(false);
    Own->MakePanel(1)->SetChecked(true);
    Dialog->CloseDialog(1);
    TStringList* Off = FotoSettings(0)->UnCheckedGroups();
    EXPECT_GE(Off->IndexOf(u"<data>Pictures/Winter.wfp"), 0);
    EXPECT_GE(Off->IndexOf(u"<data>Pictures/Summer.wfp"), 0);
    // "Sea" stays off as it was shown.
    EXPECT_GE(Off->IndexOf(u"<data>Pictures/Sea.wfp"), 0);
    auto* Winter1 =
        static_cast<TXFotoDeskIniItem*>(Ini->Desktop()->Fotos()->FindByName(u"<data>Pictures/Winter.wfp!Winter1"));
    ASSERT_NE(Winter1, nullptr);
    EXPECT_TRUE(Winter1->IsHiddenOn(0));
    EXPECT_FALSE(Winter1->IsHiddenOn(1));
    EXPECT_FALSE(Hidden->IsHiddenOn(0));
}

TEST_F(ImagesPage, EmptiedBeforeARefillAndChosenPicturesAreShown)
{
    TXFotoImagesFre* F = Open();
    Dialog->AddPack(Pack(u"Sea", {}, 3));
    TXIPanelList* Group = F->ImagesView()->Groups()->Groups()->GetItem(0);
    Group->MakePanel(2)->SetChecked(false);
    FotoSettings(0)->UnCheckedGroups()->Add(u"<data>Pictures/Sea.wfp");
    Group->MakeGroupPanel()->SetChecked(false);
    // Choosing a picture checks it and its group, stores and shows it.
    F->ImagesView()->Groups()->SetCurrentGroup(0);
    Group->SetSelectedIndex(2);
    EXPECT_TRUE(Group->MakePanel(2)->Checked());
    EXPECT_TRUE(Group->MakeGroupPanel()->Checked());
    EXPECT_EQ(FotoSettings(0)->UnCheckedGroups()->Count(), 0);
    EXPECT_EQ(Sent(), (TSentList { { 0, u"image <data>Pictures/Sea.wfp!Sea2" } }));
    // The thumbnail buttons post to the engine, 20 ms later.
    F->ImagesViewGroupsItemMouseBtnLeft(Group->MakePanel(1), 32, 0, 0);
    Clock.Advance(20);
    Pump();
    EXPECT_EQ(Sent(), (TSentList { { 0, u"delete <data>Pictures/Sea.wfp!Sea1" } }));
    // With no pack left the page empties, and a later save stores nothing
    // of the packs that went.
    Dialog->ClearPage();
    EXPECT_EQ(F->ImagesView()->Groups()->Groups()->Count(), 0);
    Dialog->CloseDialog(1);
    EXPECT_EQ(FotoSettings(0)->UnCheckedGroups()->Count(), 0);
}

// Each thumbnail button's hint says what it does, in the language's words.
TEST_F(ImagesPage, TheThumbnailButtonsHintWhatTheyDo)
{
    TXFotoImagesFre* F = Open();
    F->LanguageChanged();
    Dialog->AddPack(Pack(u"Sea", {}, 1));
    TXIThnPanels* Gear = F->ImagesView()->Groups();
    Gear->UpdateLayout();
    auto* Panel = DynamicCast<TXIThnPanel>(Gear->Groups()->GetItem(0)->MakePanel(0));
    ASSERT_NE(Panel, nullptr);
    const std::vector<TRect> Buttons = Gear->Geometry().ButtonRects;
    ASSERT_EQ(Buttons.size(), 3u);
    const char* Hints[] = { "Picture credits", "Print", "Delete the pack" };
    for (size_t I = 0; I < Buttons.size(); ++I) {
        SCOPED_TRACE(I);
        const TRect& B = Buttons[I];
        EXPECT_EQ(Panel->GetHotHit((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2), Integer(30 + I));
        EXPECT_EQ(Testing::U8(Panel->Hint()), Hints[I]);
    }
    // Off the buttons the panel gives no hint.
    Panel->GetHotHit(0, Panel->Height() - 1);
    EXPECT_EQ(Panel->Hint(), u"");
}

// What the page showed outlives its form and goes a part at a time: the
// packs of one group title make one group, whose packs go in parts too.
TEST_F(ImagesPage, WhatThePageShowedGoesInPartsAfterItsForm)
{
    Dialog->SetDynamicDlg(false);
    ASSERT_NE(Open(), nullptr);
    constexpr Integer Grouped = 2 * Integer(TXFotoImagesFre::FormerPart) + 1;
    for (Integer I = 0; I < Grouped; ++I)
        Dialog->AddPack(Pack(u"Sea" + IntToStr(I), u"Seas", 1));
    for (Integer I = 0; I < 3; ++I)
        Dialog->AddPack(Pack(u"Own" + IntToStr(I), {}, 2));
    Dialog->CloseDialog(1);
    Dialog->ApplyThumbnailSize();
    Dialog->SetDynamicDlg(true);
    ASSERT_EQ(Dialog->Frame(), nullptr);
    // No budget: one part a call.
    Integer Calls = 1;
    while (!Dialog->FreeFormerPart(0) && Calls < 100)
        ++Calls;
    EXPECT_GE(Calls, 3);
    EXPECT_LE(Calls, 6);
    // Nothing is left: a later call has nothing to free.
    EXPECT_TRUE(Dialog->FreeFormerPart(0));
}
