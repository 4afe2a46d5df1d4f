// The layout check: finds, in a window's control tree at the screen's
// current DPI, every control whose text does not fit it and every two
// visible siblings that overlap. Tests run it on each window they draw.
#pragma once
#include "rtl/Types.h"
#include <string>
#include <vector>

class TControl;

namespace Testing {

struct TLayoutFinding {
    // "Form/Panel/OkBtn (TButton)": the control's path of names.
    std::string Control;
    // What is wrong, with the text and the rectangles involved.
    std::string Problem;
};

// Every fault of Root's visible tree: a caption wider or taller than the
// room its control draws it in (labels that cut their text with an
// ellipsis by design excepted; list headers are measured column by
// column), and every two visible siblings whose rectangles overlap
// (bevels excepted: they frame the controls they lie under).
std::vector<TLayoutFinding> CheckLayout(TControl* Root);

// The findings one a line, for a test failure; empty when there is none.
std::string LayoutReport(const std::vector<TLayoutFinding>& Findings);

// A non-fatal test failure naming Where and listing the findings of
// CheckLayout(Root), when there are any.
void ExpectSoundLayout(TControl* Root, const std::string& Where);

}
