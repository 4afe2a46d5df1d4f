// The layout check: finds, in a window's control tree at the screen's
// current DPI, every control whose text does not fit it or that its window
// or the screen cuts, and every two visible siblings that overlap. Tests run it on the windows they draw; a
// program started with X_LAYOUT_REPORT naming a file appends the findings
// of each top-level window there whenever they change after a paint, for
// the tests that drive the real program.
#pragma once
#include "platform/rtl/Types.h"
#include <string>
#include <vector>

class TControl;
class TWinControl;

struct TLayoutFinding {
    // "Form/Panel/OkBtn (TButton)": the control's path of names.
    std::string Control;
    // What is wrong, with the text and the rectangles involved.
    std::string Problem;
};

// The name of the label that holds a message box's text.
extern const Char* const MessageLabelName;

// Every fault of Root's visible tree: a push button without a caption, a
// message box's label (MessageLabelName) without text, a caption wider or
// taller than the room its control draws it in (labels that cut their text
// with an ellipsis by design excepted; list headers are measured column by
// column; a captioned control reaching out of its parent's client area or
// its window's is cut too), and every two visible siblings whose
// rectangles overlap (bevels, and pictures under the whole of the other,
// excepted: they frame the controls or are their background). OnScreen
// adds, for a shown top-level window in the normal state, the window and
// the captioned controls that reach off the work area of its screen (tests
// whose screen is a small stand-in leave it out).
std::vector<TLayoutFinding> CheckLayout(TControl* Root, bool OnScreen = false);

// After a top-level window's paint: its findings into the X_LAYOUT_REPORT
// file when that is set and they or the window's size differ from the
// ones written last, as
// "== caption" and one "caption: control: problem" line each; checked on
// its screen too (OnScreen). After any paint in a window, where each
// enabled button with a caption lies in its client area, and where the
// control with the focus lies, when that changed: "@= caption", then one
// "@@ caption: button at X Y" line each, for the tests that press it, and
// "@@ caption: focus Name at X Y" when the focused control's middle shows.
void ReportLayoutWhenAsked(TWinControl* Window);
