// A stable merge sort that stays in its bounds whatever the comparison
// answers, even when it contradicts itself (std::stable_sort may not, and
// comparisons often come from handlers of the program).
#pragma once
#include "platform/rtl/Types.h"
#include <algorithm>
#include <utility>
#include <numeric>
#include <vector>

namespace StableSortDetail {

constexpr size_t Run = 8;

// Sorts the N items of A, leaving them in A, or in B when IntoB; B is as
// long and its items are overwritten. Halves first, each wholly: the
// items a half compares stay in the cache while it is sorted (passes over
// the whole range went to memory for every compare of a long list).
template<class T, class Less>
void SortRange(T* A, T* B, size_t N, bool IntoB, Less& IsLess)
{
    if (N <= Run) {
        for (size_t I = 1; I < N; ++I) {
            T Item = std::move(A[I]);
            size_t J = I;
            for (; J > 0 && IsLess(Item, A[J - 1]); --J)
                A[J] = std::move(A[J - 1]);
            A[J] = std::move(Item);
        }
        if (IntoB)
            std::move(A, A + N, B);
        return;
    }
    const size_t Mid = N / 2;
    SortRange(A, B, Mid, !IntoB, IsLess);
    SortRange(A + Mid, B + Mid, N - Mid, !IntoB, IsLess);
    T* From = IntoB ? A : B;
    T* To = IntoB ? B : A;
    if (!IsLess(From[Mid], From[Mid - 1])) {
        std::move(From, From + N, To);
        return;
    }
    size_t I = 0, J = Mid, K = 0;
    while (I < Mid && J < N)
        To[K++] = IsLess(From[J], From[I]) ? std::move(From[J++]) : std::move(From[I++]);
    std::move(From + I, From + Mid, To + K);
    std::move(From + J, From + N, To + K + (Mid - I));
}

}

// Sorts Items stably by IsLess(A, B): a merge sort, halves first, short
// runs by insertion; a pair of halves already in order is not merged (a
// list sorted again by the same column costs one compare a run). Every
// index stays within its half, so a contradicting IsLess leaves some
// order. Scratch is the merges' other half, sized to Items here: a caller
// that sorts again and again keeps it, and then a sort allocates nothing.
template<class T, class Less>
void StableSortInBounds(std::vector<T>& Items, Less IsLess, std::vector<T>& Scratch)
{
    if (Items.size() <= StableSortDetail::Run) {
        StableSortDetail::SortRange(Items.data(), Items.data(), Items.size(), false, IsLess);
        return;
    }
    Scratch.resize(Items.size());
    StableSortDetail::SortRange(Items.data(), Scratch.data(), Items.size(), false, IsLess);
}

template<class T, class Less>
void StableSortInBounds(std::vector<T>& Items, Less IsLess)
{
    std::vector<T> Scratch;
    StableSortInBounds(Items, IsLess, Scratch);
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
