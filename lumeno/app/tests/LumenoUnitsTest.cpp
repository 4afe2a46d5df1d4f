/*
 * Checks that initialising the program's unit list starts every unit it names, along with the
 * process clock, timers and application engine. It also checks that the skin units start in a
 * fixed order and that finalising them frees them. Each test first asks whether units are already
 * initialised in this process. If they are, it reruns itself in a child process without units and
 * checks only the child's exit code, because InitializeUnits and FinalizeUnits act on process-wide
 * state.
 */
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Clock.h"
#include "framework/core/XSpark.AppWizard.h"
#include "lumeno/editions/XFoto.Editions.Dialog.h"
#include "lumeno/editions/XFoto.Editions.Engine.h"
#include "lumeno/app/Lumeno.Editions.h"
#include "lumeno/app/Lumeno.Units.h"
#include "online/XNetTocD.h"
#include "framework/graphics/XImageCtrls.h"
#include "lumeno/skins/xskEditorWindowsD.h"
#include "lumeno/skins/xskFormObsidianD.h"
#include "lumeno/skins/xskTocD.h"
#include "lumeno/skins/xskWindowsD.h"
#include "platform/rtl/Units.h"
#include "platform/rtl/testing/Testing.h"
#include <algorithm>
#include <gtest/gtest.h>

TEST(LumenoUnits, InitialisingTheProgramsListBringsTheClockTheEngineAndTheTimers)
{
    if (UnitsInitialized()) {
        const Testing::TToolResult Child = Testing::RunThisTestWithoutUnits();
        EXPECT_EQ(Child.ExitCode, 0) << Child.Output;
        return;
    }
    InitializeUnits(LumenoUnits());
    // A snapshot taken after initialisation; FinalizeUnits later empties the live list, not this
    // copy.
    const std::vector<std::string> Units = InitializedUnits();
    for (const std::string& Unit : LumenoUnits())
        EXPECT_NE(std::find(Units.begin(), Units.end(), Unit), Units.end()) << Unit;
    // The minute and day work of the wallpaper runs on the process clock.
    EXPECT_NE(QVClock(), nullptr);
    EXPECT_NE(QVTimers(), nullptr);
    EXPECT_NE(GetAppEngine(), nullptr);
    FinalizeUnits();
    EXPECT_TRUE(InitializedUnits().empty());
}

// The skin modules start after the framework's skins, in their order, and
// their finalisation frees them (a sanitizer build sees anything left).
TEST(LumenoUnits, TheSkinModulesStartInTheirOrderAndEndFreed)
{
    if (UnitsInitialized()) {
        const Testing::TToolResult Child = Testing::RunThisTestWithoutUnits();
        EXPECT_EQ(Child.ExitCode, 0) << Child.Output;
        return;
    }
    InitializeUnits(LumenoUnits());
    const std::vector<std::string> Units = InitializedUnits();
    // A name absent from Units gives Units.size(). For example, with five units and
    // "xskEditorWindowsD" missing, At gives 5, and every earlier index is still below it.
    auto At = [&](const char* Name) { return std::find(Units.begin(), Units.end(), Name) - Units.begin(); };
    const char* Order[] = { "XSkin", "xskTocD", "xskFormObsidianD", "xskWindowsD", "xskEditorWindowsD" };
    for (size_t I = 1; I < std::size(Order); ++I)
        EXPECT_LT(At(Order[I - 1]), At(Order[I])) << Order[I];
    // The chained checks above would still pass if the last skin were missing, so this confirms it
    // was found.
    EXPECT_LT(At("xskEditorWindowsD"), Integer(Units.size()));
    // Stops the test before the dereferences below if any skin accessor is null.
    ASSERT_TRUE(xskToc() && xskFormObsidian() && xskWindows() && xskEditorWindows() && DialogSkin());
    {
        // The editions module's two table-of-contents dialogs paint with
        // the edition list's glyph group.
        TOwnedPtr<TEditionsModule> Editions(New<TEditionsModule>(static_cast<TComponent*>(nullptr)));
        TXCustomGlyphGroupSkinData* TocGlyphs = xskToc()->TocGlyphGroup();
        EXPECT_EQ(Editions->EEngine()->TocDialog()->GlyphSkinData(), TocGlyphs);
        EXPECT_EQ(Editions->EEngine()->EditionsDialog()->GlyphSkinData(), TocGlyphs);
    }
    // Finalisation must clear every accessor checked below; a skin left set would still be
    // reachable after its unit ended.
    FinalizeUnits();
    EXPECT_EQ(xskToc(), nullptr);
    EXPECT_EQ(xskFormObsidian(), nullptr);
    EXPECT_EQ(xskWindows(), nullptr);
    EXPECT_EQ(xskEditorWindows(), nullptr);
    EXPECT_EQ(DialogSkin(), nullptr);
}
