// A stable merge sort that stays in its bounds whatever the comparison
// answers, even when it contradicts itself (std::stable_sort may not, and
// comparisons often come from handlers of the program).
#pragma once
#include "platform/rtl/Types.h"
#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

// Sorts Items stably by IsLess(A, B). Short runs are sorted by insertion
// and then merged pairwise; a pair already in order is not merged (a list
// sorted again by the same column costs one compare a run). Every index
// stays within its run, so a contradicting IsLess leaves some order.
template<class T, class Less>
void StableSortInBounds(std::vector<T>& Items, Less IsLess)
{
    constexpr size_t Run = 8;
    const size_t Count = Items.size();
    for (size_t Lo = 0; Lo < Count; Lo += Run) {
        const size_t Hi = std::min(Lo + Run, Count);
        for (size_t I = Lo + 1; I < Hi; ++I) {
            T Item = std::move(Items[I]);
            size_t J = I;
            for (; J > Lo && IsLess(Item, Items[J - 1]); --J)
                Items[J] = std::move(Items[J - 1]);
            Items[J] = std::move(Item);
        }
    }
    if (Count <= Run)
        return;
    // Left uninitialised: every slot is written before it is read.
    const std::unique_ptr<T[]> Other(new T[Count]);
    T* From = Items.data();
    T* To = Other.get();
    for (size_t Width = Run; Width < Count; Width *= 2) {
        T* A = From;
        T* B = To;
        for (size_t Lo = 0; Lo < Count; Lo += 2 * Width) {
            const size_t Mid = std::min(Lo + Width, Count), Hi = std::min(Lo + 2 * Width, Count);
            if (Mid == Hi || !IsLess(A[Mid], A[Mid - 1])) {
                std::move(A + Lo, A + Hi, B + Lo);
                continue;
            }
            size_t I = Lo, J = Mid, K = Lo;
            while (I < Mid && J < Hi)
                B[K++] = IsLess(A[J], A[I]) ? std::move(A[J++]) : std::move(A[I++]);
            std::move(A + I, A + Mid, B + K);
            std::move(A + J, A + Hi, B + K + (Mid - I));
        }
        std::swap(From, To);
    }
    if (From != Items.data())
        std::move(From, From + Count, Items.data());
}

// The positions 0..Count-1 in a stable order by IsLess(A, B).
template<class Less>
std::vector<Integer> MergeSortPositions(Integer Count, Less IsLess)
{
    std::vector<Integer> Positions(static_cast<size_t>(std::max<Integer>(Count, 0)));
    std::iota(Positions.begin(), Positions.end(), 0);
    StableSortInBounds(Positions, IsLess);
    return Positions;
}
