#include "platform/rtl/PixelMemory.h"
#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace PixelMemory {

namespace {

// Under the address sanitizer large buffers stay in its heap, where it
// watches them for use after free.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool OwnMappings = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool OwnMappings = false;
#else
constexpr bool OwnMappings = true;
#endif
#else
constexpr bool OwnMappings = true;
#endif

size_t Rounded(size_t Bytes)
{
    return Bytes >= HugeFrom ? (Bytes + HugeAlign - 1) & ~(HugeAlign - 1) : Bytes;
}

// Whole bytes at a multiple of HugeAlign, in a mapping of their own: the
// span asked for is cut down to the aligned part.
void* MapAligned(size_t Whole)
{
    const size_t Span = Whole + HugeAlign;
    void* Map = mmap(nullptr, Span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Map == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t Start = (reinterpret_cast<uintptr_t>(Map) + HugeAlign - 1) & ~uintptr_t(HugeAlign - 1);
    const size_t Head = Start - reinterpret_cast<uintptr_t>(Map);
    if (Head)
        munmap(Map, Head);
    if (const size_t Tail = Span - Head - Whole)
        munmap(reinterpret_cast<void*>(Start + Whole), Tail);
    return reinterpret_cast<void*>(Start);
}

} // namespace

void* Acquire(size_t Bytes)
{
    if (Bytes < HugeFrom)
        return ::operator new(Bytes);
    const size_t Whole = Rounded(Bytes);
    if (Whole < Bytes || Whole > size_t(-1) - HugeAlign)
        throw std::bad_alloc();
    // A mapping of its own goes back to the system the moment the buffer
    // does. From the heap it did not: after the first such free glibc
    // raises the size from which it maps blocks (up to 32 MiB, above a 4K
    // store's 31.6 MiB), and the later stores of a settings dialog's
    // previews stayed in the heap once freed, a hundred megabytes.
    void* P = OwnMappings ? MapAligned(Whole) : ::operator new(Whole, std::align_val_t(HugeAlign));
    // Only a hint: without huge pages (or with them turned off) the memory
    // is used as it is.
    madvise(P, Whole, MADV_HUGEPAGE);
    return P;
}

void Release(void* P, size_t Bytes) noexcept
{
    if (!P)
        return;
    // Unsized deletes: clang offers the sized ones only with
    // -fsized-deallocation.
    if (Bytes < HugeFrom)
        ::operator delete(P);
    else if (OwnMappings)
        munmap(P, Rounded(Bytes));
    else
        ::operator delete(P, std::align_val_t(HugeAlign));
}

}
