#include "core/XCore.App.h"
#include "core/XCore.Clock.h"
#include "core/XSpark.AppWizard.h"
#include "lumeno/app/Lumeno.Units.h"
#include "rtl/Units.h"
#include "rtl/testing/Testing.h"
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
