// The settings dialog over a Pictures folder of 20,000 packs: it opens,
// its Images page scrolls from the first pack to the last and it closes,
// the message loop answering all along, with the panels and thumbnails
// alive at any moment bounded by what the view shows, one layout of the
// page per change, and the memory it adds within its bound. Times are not
// asserted here; SettingsManyPacksBench measures them.
#include "lumeno/tests/DeskEngineFixture.h"
#include "framework/graphics/XImagePanels.h"
#include "lumeno/dialogs/XFoto.Dlgs.Images.h"
#include "lumeno/dialogs/XFoto.Dlgs.Settings.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/win/tests/ModalScript.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

namespace {

constexpr Integer ManyPacks = 20000;
// Packs of their own, each linked under many names: the folder is cheap
// to make and every name is a pack of the catalogue.
constexpr Integer OwnPacks = 50;
// Pages visited under a sanitizer.
constexpr Integer SpreadPages = 300;

class SettingsManyPacks : public DeskEngine {
protected:
    void SetUp() override
    {
        DeskEngine::SetUp();
        const std::filesystem::path Own = Temp.Path() / "own";
        std::filesystem::create_directories(Own);
        for (Integer I = 0; I < OwnPacks; ++I) {
            const std::string Title = "Pack " + std::to_string(I);
            TOwnedPtr<TXFotoPack> Pack = MakePack(Plan(Title, { "a" + std::to_string(I), "b" + std::to_string(I) }));
            // Real thumbnails: the panels in view decode them.
            for (Integer F = 0; F < Pack->Fotos()->Count(); ++F)
                PutText(Pack->Fotos()->Items(F)->Thn()->DataStream(), FotoData("thn" + std::to_string(F)));
            ASSERT_TRUE(SaveFotoPackFile(S((Own / (std::to_string(I) + ".wfp")).string()), Pack.get()));
        }
        for (Integer I = 0; I < ManyPacks; ++I)
            std::filesystem::create_hard_link(Own / (std::to_string(I % OwnPacks) + ".wfp"),
                Pictures(std::to_string(I) + ".wfp"));
        Start();
        Pump();
    }
    static void Pump() { Application->ProcessMessages(); }
    TXFotoImagesFre* Page() const { return Engine->ImagesPage()->Frame(); }

    TModalScript Player;
};

} // namespace

TEST_F(SettingsManyPacks, TheDialogOpensScrollsEveryPackAndClosesWithinTheViewsBound)
{
    // Alone in a process of its own, so that the memory is this test's.
    if (!std::getenv("X_MANY_PACKS")) {
        const TToolResult Run = RunThisTestWith({ "X_MANY_PACKS=1" });
        EXPECT_EQ(Run.ExitCode, 0) << Run.Output;
        return;
    }
    ASSERT_EQ(Headers->Count(), ManyPacks);
    // The address space may grow by far more than the bound of what stays
    // resident: a failed allocation ends the test instead of the machine.
    TMemoryBudget Budget(size_t(768) << 20);
    // A window of the test answers each message posted to it while the
    // dialog opens, scrolls and closes.
    Integer Posted = 0, Answered = 0;
    const HWND Probe = CreateHiddenWindow([&](HWND, UINT Msg, WPARAM, LPARAM) -> LRESULT {
        if (Msg == WM_APP)
            ++Answered;
        return 0;
    });
    auto Ask = [&] {
        ++Posted;
        PostMessage(Probe, WM_APP, 0, 0);
    };
    auto Answers = [&] {
        Pump();
        EXPECT_EQ(Answered, Posted);
    };

    Integer Pages = 0;
    Player.Start({
        [&] {
            // Open: the page fills in parts from the loop, one layout of
            // the page for each part, the panels of one view made.
            ASSERT_TRUE(ControlTests::PumpUntil([&] { return Engine->ImagesPageFilled(); }, EventWaitLimit, false));
            TXIThnPanelsBox* View = Page()->ImagesView();
            TXIThnPanels* Gear = View->Groups();
            ASSERT_EQ(Gear->Groups()->Count(), ManyPacks);
            Answers();
            TXGroupPanel* FirstGroup = Gear->Groups()->GetItem(0)->GroupPanel();
            ASSERT_NE(FirstGroup, nullptr);
            const Integer Cell = Gear->CellHeight(), Caption = FirstGroup->CaptionBar()->Height();
            // A view and a quarter of it either way, in rows and in groups.
            const Integer Span = View->ClientHeight() * 3 / 2;
            const Integer Columns = std::max(Gear->WorkColumns(), 1);
            const Integer PanelBound = (Span / Cell + 2) * Columns + Columns;
            const Integer GroupBound = Span / Caption + 2;
            // Each part of the fill once, then the size the box takes as
            // the dialog shows, its scroll bar come (a box lays out twice
            // at most for a size), not once per pack or group.
            const Integer Parts = (ManyPacks + Engine->ImagesPagePart - 1) / Engine->ImagesPagePart;
            EXPECT_LE(Gear->LayoutPasses(), Parts + 3);
            EXPECT_GT(Gear->MadePanels(), 0);
            EXPECT_LE(Gear->MadePanels(), PanelBound);
            EXPECT_LE(Gear->MadeGroupPanels(), GroupBound);
            EXPECT_LE(Gear->Thumbnails()->Bytes(), Gear->Thumbnails()->Budget());
            // End to end, a page at a time: each page makes what shows
            // and releases what went.
            const Int64 Passes = Gear->LayoutPasses();
            const Integer Range = View->VertScrollBar()->Range();
            EXPECT_GE(Range, ManyPacks * (Caption + Cell));
            // Every page in the optimised build; under a sanitizer, where a
            // page costs some fifty times as much, SpreadPages of them
            // spread end to end, and the last.
            const Integer Shown = View->ClientHeight();
            const Integer Step = SanitizedBuild ? std::max(Range / SpreadPages, Shown) : Shown;
            // A step on, or the last page where the step would pass it.
            auto Next = [&](Integer Y) { return Y + Step < Range || Y + Shown >= Range ? Y + Step : Range - Shown; };
            for (Integer Y = 0; Y < Range; Y = Next(Y)) {
                Ask();
                View->VertScrollBar()->SetPosition(Y);
                Answers();
                ++Pages;
                ASSERT_LE(Gear->MadePanels(), PanelBound) << Y;
                ASSERT_LE(Gear->MadeGroupPanels(), GroupBound) << Y;
                ASSERT_GT(Gear->MadeGroupPanels(), 0) << Y;
            }
            // The last page as it shows, for a person to look at.
            TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
            ASSERT_TRUE(GetWindowBitmap(Engine->SettingsDialog()->Form()->Handle(), Shot.get()));
            SaveLumenoPicture(Shot.get(), "settings-images-20000-packs-end.png");
            // Scrolling lays nothing out again.
            EXPECT_EQ(Gear->LayoutPasses(), Passes);
            // The last pack shows, its thumbnails read from its pack.
            TXIPanelList* Last = Gear->Groups()->GetItem(ManyPacks - 1);
            ASSERT_NE(Last->GroupPanel(), nullptr);
            ASSERT_NE(Last->Panel(1), nullptr);
            auto* Item = DynamicCast<TXThnImageItem>(Last->Panel(1)->Data());
            ASSERT_NE(Item, nullptr);
            EXPECT_FALSE(Item->Thn()->IsEmpty());
            EXPECT_EQ(Item->GetName(), Headers->Items(ManyPacks - 1)->FotoAddress(1));
            // What went out of view let its picture go with its panel.
            EXPECT_EQ(Gear->Groups()->GetItem(0)->Panel(0), nullptr);
            // A picture unchecked far down is stored at the close.
            Last->SetItemChecked(1, false);
            Ask();
        },
        [&] {
            Answers();
            Engine->SettingsDialog()->CloseDialog(1);
        },
    });
    EXPECT_EQ(Engine->ShowSettings(0), 0);
    EXPECT_TRUE(Player.Done());
    Ask();
    Answers();
    EXPECT_GE(Pages, SanitizedBuild ? SpreadPages : ManyPacks / 10);
    EXPECT_EQ(Engine->ImagesPage()->Form(), nullptr);
    const String LastAddress = Headers->Items(ManyPacks - 1)->FotoAddress(1);
    auto* Hidden = static_cast<TXFotoDeskIniItem*>(Ini->Desktop()->Fotos()->FindByName(LastAddress));
    ASSERT_NE(Hidden, nullptr);
    EXPECT_TRUE(Hidden->IsHiddenOn(0));
    DestroyWindow(Probe);

    const size_t Growth = Budget.PeakGrowth();
    std::printf("%d packs: peak growth %zu MiB over %d pages\n", ManyPacks, Growth >> 20, Pages);
    // A sanitizer's quarantine and shadow memory say nothing of ours.
    if (!SanitizedBuild)
        EXPECT_LT(Growth, size_t(200) << 20);
}
