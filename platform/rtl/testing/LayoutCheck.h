// The layout check for tests (platform/vcl/LayoutCheck.h): the findings as a
// readable report and as a test failure.
#pragma once
#include "platform/vcl/LayoutCheck.h"
#include "platform/win/Messages.h"
#include <string>
#include <vector>

namespace Testing {

using ::CheckLayout;
using ::TLayoutFinding;

// The findings one a line, for a test failure; empty when there is none.
std::string LayoutReport(const std::vector<TLayoutFinding>& Findings);

// Text as a reader reads it (UTF-8): the invisible marks that steer its
// line breaks (word joiners, zero-width spaces) left out, a no-break space
// read as a space.
std::string ReadText(const String& Text);

// A non-fatal test failure naming Where and listing the findings of
// CheckLayout(Root, OnScreen), when there are any.
void ExpectSoundLayout(TControl* Root, const std::string& Where, bool OnScreen = false);

// A non-fatal test failure naming Where when the top-level window Wnd's
// picture differs from the same window drawn fresh: its store painted over
// with a colour no control uses, then the whole window and its children
// painted again. A pixel that no paint covers keeps what was there before
// (another page, say) on the screen and the marker colour here.
void ExpectPaintedAfresh(HWND Wnd, const std::string& Where);

}
