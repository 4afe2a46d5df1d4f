#include "platform/rtl/testing/LayoutCheck.h"
#include <gtest/gtest.h>

namespace Testing {

std::string LayoutReport(const std::vector<TLayoutFinding>& Findings)
{
    std::string Report;
    for (const TLayoutFinding& F : Findings)
        Report += F.Control + ": " + F.Problem + "\n";
    return Report;
}

void ExpectSoundLayout(TControl* Root, const std::string& Where, bool OnScreen)
{
    const std::vector<TLayoutFinding> Findings = CheckLayout(Root, OnScreen);
    EXPECT_TRUE(Findings.empty()) << Where << ": " << Findings.size() << " layout findings\n" << LayoutReport(Findings);
}

}
