/*
 * Sorts the day list, then deletes the days above To before those below From.
 */
#include "framework/core/XCore.DateTime.Containers.h"
#include <algorithm>

X_REGISTER_CLASS(TXDatesList)

void TXDatesList::KeepRange(Integer From, Integer To)
{
    if (Count() == 0)
        return;
    Sort();
    Integer First = 0;
    while (First < Count() && Items(First) < From)
        ++First;
    Integer Last = Count() - 1;
    // With From 10 and To 5 on days 3, 7, 12, First ends at 2 and Last at 1, so the two cuts empty
    // the list.
    while (Last >= First && Items(Last) > To)
        --Last;
    if (Last + 1 < Count())
        DeleteRange(Last + 1, Count() - Last - 1);
    if (First > 0)
        DeleteRange(0, std::min(First, Count()));
}
