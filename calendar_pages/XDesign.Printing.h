// A design page printed on the printer: rendered once at the print
// resolution, then put on the sheet whole, or, over a plain background,
// as a fill and the parts of the picture the items cover.
#pragma once
#include "calendar_pages/XDesign.Page.h"
#include "framework/core/XCore.Engine.Progress.h"

// Prints Page on Printer() as one job of one page titled Title, rendered at
// DPI; Quick draws crossed boxes in place of pictures. Raises EPrinter when
// the job fails (nothing is delivered then) or when the page is too large
// to render at DPI (before anything is made). Progress, when given, counts
// the items and four steps.
void PrintDesignPage(TXPageObject* Page, const String& Title, Integer DPI, TXProgress* Progress, bool Quick);
