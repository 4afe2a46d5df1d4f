// The layout check for tests (platform/vcl/LayoutCheck.h): the findings as a
// readable report and as a test failure.
#pragma once
#include "platform/vcl/LayoutCheck.h"
#include <string>
#include <vector>

namespace Testing {

using ::CheckLayout;
using ::TLayoutFinding;

// The findings one a line, for a test failure; empty when there is none.
std::string LayoutReport(const std::vector<TLayoutFinding>& Findings);

// A non-fatal test failure naming Where and listing the findings of
// CheckLayout(Root, OnScreen), when there are any.
void ExpectSoundLayout(TControl* Root, const std::string& Where, bool OnScreen = false);

}
