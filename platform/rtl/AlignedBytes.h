// Byte buffers that start on a page: the kernel copies into them (reads of
// files and devices) markedly faster than into memory that only malloc's
// 16-byte alignment places, about a third on some machines.
//
//     TAlignedBytes Window(262144);
//     ::pread(Fd, Window.data(), Window.size(), Offset);
#pragma once
#include "platform/rtl/Types.h"
#include <cstddef>
#include <new>
#include <vector>

template<class T>
struct TPageAlignedAllocator {
    using value_type = T;
    static constexpr std::size_t Alignment = 4096;

    TPageAlignedAllocator() = default;
    template<class U>
    TPageAlignedAllocator(const TPageAlignedAllocator<U>&) noexcept
    { }

    T* allocate(std::size_t N) { return static_cast<T*>(::operator new(N * sizeof(T), std::align_val_t(Alignment))); }
    void deallocate(T* P, std::size_t) noexcept { ::operator delete(P, std::align_val_t(Alignment)); }

    template<class U>
    bool operator==(const TPageAlignedAllocator<U>&) const noexcept
    {
        return true;
    }
};

using TAlignedBytes = std::vector<Byte, TPageAlignedAllocator<Byte>>;
