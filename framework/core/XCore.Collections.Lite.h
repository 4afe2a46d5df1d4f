// Light array lists for hot paths (error registry, observer lists, service
// registry): a bare array with amortised doubling, linear lookups and no
// change notifications. No list locks itself; users that share one between
// threads hold the list object's monitor around every use.
#pragma once
#include "platform/rtl/Comparers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Object.h"
#include "framework/core/XCore.Pair.h"
#include <concepts>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace XDetail {
// Met by a type with either a three-way comparison or a less-than whose result converts to bool.
template<class T>
concept LiteOrdered = std::three_way_comparable<T> || requires(const T& A, const T& B)
{
    {
        A < B
        } -> std::convertible_to<bool>;
};

// The default order of T; a type without one gets a comparer that refuses
// to compare, so lists of it work until something looks items up.
template<class T>
IPtr<IComparer<T>> LiteDefaultComparer()
{
    if constexpr (LiteOrdered<T>)
        return TComparer<T>::Default();
    else
        return TComparer<T>::Construct([](const T&, const T&) -> Integer {
            // Throws only when Compare is called, so Add, Delete and SetCount work, while IndexOf
            // and AddUnique raise EInvalidOperation.
            throw EInvalidOperation(u"No comparer is set for the items of this list");
        });
}
}

template<class T>
class TXLiteList : public TObject {
    X_CLASS_TEMPLATE(TXLiteList, TObject, u"TXLiteList")
public:
    using TItemComparer = IPtr<IComparer<T>>;

    // A null comparer selects the default order of T.
    void Create() override { Create(nullptr); }
    virtual void Create(TItemComparer AComparer)
    {
        inherited::Create();
        FComparer = AComparer ? std::move(AComparer) : XDetail::LiteDefaultComparer<T>();
    }
    ~TXLiteList() override { SetCapacity(0); }

    Integer Count() const { return FCount; }
    // Growing past the capacity sets it exactly to Value, without doubling. Shrinking from 5 to 3
    // resets items 3 and 4 to T{}, so slots past the count always hold default values.
    void SetCount(Integer Value)
    {
        if (Value < 0)
            throw EArgumentOutOfRangeException(RtlText::ArgumentOutOfRange);
        if (Value > Capacity())
            SetCapacity(Value);
        for (Integer I = Value; I < FCount; ++I)
            FItems[I] = T {};
        FCount = Value;
    }

    Integer Capacity() const { return static_cast<Integer>(FItems.size()); }
    void SetCapacity(Integer Value)
    {
        if (Value < 0)
            throw EArgumentOutOfRangeException(RtlText::ArgumentOutOfRange);
        // Truncates first; this cannot recurse back here, because Value < FCount <= Capacity.
        if (Value < FCount)
            SetCount(Value);
        Resize(Value);
    }

    const T& Items(Integer Index) const
    {
        CheckIndex(Index);
        return FItems[Index];
    }
    // The address of an item inside the array; no range check.
    T* GetPItem(Integer Index) { return FItems.data() + Index; }

    const TItemComparer& Comparer() const { return FComparer; }
    void SetComparer(TItemComparer Value) { FComparer = Value ? std::move(Value) : XDetail::LiteDefaultComparer<T>(); }

    Integer Add(const T& Item)
    {
        // Guards the FCount + 1 below against overflow.
        if (FCount == std::numeric_limits<Integer>::max())
            throw EOutOfMemory(RtlText::OutOfMemory);
        T Copy = Item; // Item may live inside the array that grows
        // The first growth is exact: an empty list grows to capacity 1, then to 2, 4, 8.
        if (FCount + 1 > Capacity())
            Grow(FCount + 1);
        FItems[FCount] = std::move(Copy);
        return FCount++;
    }
    Integer AddUnique(const T& Item)
    {
        Integer I = IndexOf(Item);
        return I >= 0 ? I : Add(Item);
    }
    // Linear scan with the list comparer; answers the first match, or -1 when there is none.
    Integer IndexOf(const T& Item) const
    {
        for (Integer I = 0; I < FCount; ++I)
            if (FComparer->Compare(FItems[I], Item) == 0)
                return I;
        return -1;
    }

    void Delete(Integer Index)
    {
        CheckIndex(Index);
        // The deleted item is reset first, and the last slot is reset after the shift, so [a,b,c]
        // with item 0 deleted becomes [b,c,T{}] with a count of 2.
        FItems[Index] = T {};
        for (Integer I = Index; I + 1 < FCount; ++I)
            FItems[I] = std::move(FItems[I + 1]);
        FItems[FCount - 1] = T {};
        --FCount;
    }
    void DeleteRange(Integer Index, Integer N)
    {
        // Written as N > FCount - Index so that Index + N cannot overflow; Index == FCount passes
        // only with N == 0.
        if (Index < 0 || N < 0 || Index > FCount || N > FCount - Index)
            throw EArgumentOutOfRangeException(RtlText::ArgumentOutOfRange);
        if (N == 0)
            return;
        // Old holds the removed items until the function returns, so they are destroyed only after
        // the list is consistent again.
        std::vector<T> Old(std::make_move_iterator(FItems.begin() + Index),
            std::make_move_iterator(FItems.begin() + Index + N));
        for (Integer I = Index; I + N < FCount; ++I)
            FItems[I] = std::move(FItems[I + N]);
        for (Integer I = FCount - N; I < FCount; ++I)
            FItems[I] = T {};
        FCount -= N;
    }
    void Clear()
    {
        SetCount(0);
        SetCapacity(0);
    }

    // Raises EListError with Msg formatted with Data.
    [[noreturn]] virtual void Error(const String& Msg, Integer Data) { throw EListError(Format(Msg, { Data })); }

private:
    std::vector<T> FItems; // its length is the capacity
    Integer FCount = 0;
    TItemComparer FComparer;

    void CheckIndex(Integer Index) const
    {
        if (Index < 0 || Index >= FCount)
            throw EArgumentOutOfRangeException(RtlText::ArgumentOutOfRange);
    }
    void Grow(Integer Needed)
    {
        Integer NewCapacity = Capacity();
        if (NewCapacity == 0)
            NewCapacity = Needed;
        while (NewCapacity < Needed) {
            // A capacity that already has this bit set is never doubled; growth stops with
            // EOutOfMemory instead.
            if (NewCapacity & 0x40000000)
                throw EOutOfMemory(RtlText::OutOfMemory);
            NewCapacity *= 2;
        }
        Resize(NewCapacity);
    }
    void Resize(Integer Value)
    {
        try {
            // Shrinking destroys the trailing slots, and zero also frees the storage; allocation
            // failures and oversized requests both surface as EOutOfMemory.
            FItems.resize(static_cast<std::size_t>(Value));
            if (Value == 0)
                FItems.shrink_to_fit();
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory(RtlText::OutOfMemory);
        } catch (const std::length_error&) {
            throw EOutOfMemory(RtlText::OutOfMemory);
        }
    }
};

template<class K, class V>
class TXLitePairs : public TXLiteList<TXPair<K, V>> {
    using TBase = TXLiteList<TXPair<K, V>>;
    X_CLASS_TEMPLATE(TXLitePairs, TBase, u"TXLitePairs")
public:
    using TPair = TXPair<K, V>;
    using TBase::Add;
    using TBase::Create;

    // The list's own comparer orders pairs by key, then by value.
    void Create(typename TBase::TItemComparer AComparer) override
    {
        // Set before the inherited Create. The lambda reads these fields at each comparison, so a
        // later SetKeyComparer or SetValueComparer changes how pairs compare under the default
        // comparer.
        FKeyComparer = XDetail::LiteDefaultComparer<K>();
        FValueComparer = XDetail::LiteDefaultComparer<V>();
        if (!AComparer)
            AComparer = TComparer<TPair>::Construct([this](const TPair& L, const TPair& R) {
                Integer C = FKeyComparer->Compare(L.Key, R.Key);
                return C != 0 ? C : FValueComparer->Compare(L.Value, R.Value);
            });
        inherited::Create(std::move(AComparer));
    }

    const IPtr<IComparer<K>>& KeyComparer() const { return FKeyComparer; }
    void SetKeyComparer(IPtr<IComparer<K>> Value)
    {
        FKeyComparer = Value ? std::move(Value) : XDetail::LiteDefaultComparer<K>();
    }
    const IPtr<IComparer<V>>& ValueComparer() const { return FValueComparer; }
    void SetValueComparer(IPtr<IComparer<V>> Value)
    {
        FValueComparer = Value ? std::move(Value) : XDetail::LiteDefaultComparer<V>();
    }

    // Uses only the key comparer and answers the first match. Add does not check keys, so
    // duplicate keys are possible.
    Integer IndexOfKey(const K& Key) const
    {
        for (Integer I = 0; I < this->Count(); ++I)
            if (FKeyComparer->Compare(this->Items(I).Key, Key) == 0)
                return I;
        return -1;
    }
    V GetValue(const K& Key) const
    {
        Integer I = IndexOfKey(Key);
        // A missing key yields V{}, which cannot be told apart from a stored default value.
        return I >= 0 ? this->Items(I).Value : V {};
    }
    void SetValue(const K& Key, const V& Value)
    {
        Integer I = IndexOfKey(Key);
        // Overwrites the first matching pair in place; the list comparer is not consulted.
        if (I >= 0)
            this->GetPItem(I)->Value = Value;
        else
            Add(Key, Value);
    }
    Integer Add(const K& Key, const V& Value) { return TBase::Add(TPair(Key, Value)); }
    void Remove(const K& Key)
    {
        Integer I = IndexOfKey(Key);
        // Removes only the first pair with that key.
        if (I >= 0)
            this->Delete(I);
    }

private:
    IPtr<IComparer<K>> FKeyComparer;
    IPtr<IComparer<V>> FValueComparer;
};
