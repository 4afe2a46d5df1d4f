// Freed memory given back to the system. glibc returns only the top of each
// heap by itself: what a thread freed below blocks still in use stays
// resident, and a finished worker's arena may never be handed to the next
// worker, so a second scan would add its files beside the first one's
// freed pages.
#pragma once

// Returns the whole free pages of every arena to the system (a walk over
// the free lists: call it after dropping much at once, not per object).
void ReleaseFreeMemory();
