/*
 * On glibc, trims free pages from all arenas; elsewhere it does nothing.
 */
#include "platform/rtl/MemoryRelease.h"
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReleaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
