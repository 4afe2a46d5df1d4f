/*
 * Maps state flags and check states to paint states, and builds per-state picture index tables
 * from a collection's display names. Prefixes is indexed by paint state, so its order must follow
 * the enum's. StateImageIndex and GetStateImageIndexes share the layout in which state S sits at
 * element S - 1.
 */
#include "framework/graphics/XSpark.Skin.Data.h"

namespace {

const std::array<String, 13> Prefixes { u"", u"Dis_", u"Hot_", u"Off_", u"On_", u"Mix_", u"Press_", u"Focus_",
    u"DisOn_", u"HotOn_", u"FocusOn_", u"DisMix_", u"HotMix_" };

bool Disabled(Byte Flags)
{
    return (Flags & PaintFlagDisabled) != 0;
}

}

const String& StateImagePrefix(TXPaintState State)
{
    // A state past the table falls back to entry 0, the empty prefix.
    return Prefixes[State < Prefixes.size() ? State : 0];
}

Integer StateImageIndex(const TXStateImageIndexes& Indexes, TXPaintState State)
{
    // cstGroupDis reads slot 0, the same as cstDis, and a state past cstHotMix gives 0 instead of
    // reading past the table. Example: cstHot (2) reads element 1.
    const size_t Slot = State == cstGroupDis ? 0 : size_t(State) - 1;
    return Slot < Indexes.size() ? Indexes[Slot] : 0;
}

TXPaintState PaintStateFromFlags(Byte Flags)
{
    // The on flag wins over mixed, so flags 0x30 give a checked state. Example: 0x14 (on and hot)
    // gives cstHotOn, and 0x15 adds a disabled bit and gives cstDisOn.
    if (Flags & PaintFlagOn) {
        if (Disabled(Flags))
            return cstDisOn;
        if (Flags & PaintFlagHot)
            return cstHotOn;
        if (Flags & PaintFlagFocused)
            return cstFocusOn;
        return cstOn;
    }
    if (Flags & PaintFlagMixed) {
        if (Disabled(Flags))
            return cstDisMix;
        if (Flags & PaintFlagHot)
            return cstHotMix;
        return cstMix;
    }
    if (Disabled(Flags))
        return cstDis;
    // Pressed is tested only for unchecked states and ahead of hot, so 0x44 gives cstPress.
    if (Flags & PaintFlagPressed)
        return cstPress;
    if (Flags & PaintFlagHot)
        return cstHot;
    if (Flags & PaintFlagFocused)
        return cstFocus;
    return cstOff;
}

TXPaintState GetEnabledHotPaintState(bool Enabled, bool Hot)
{
    return !Enabled ? cstDis : Hot ? cstHot : cstOff;
}

TXPaintState GetCheckedPaintState(bool Enabled, bool Hot, TXPaintState CheckState)
{
    switch (CheckState) {
    case cstOn: return !Enabled ? cstDisOn : Hot ? cstHotOn : cstOn;
    case cstMix: return !Enabled ? cstDisMix : Hot ? cstHotMix : cstMix;
    default: return GetEnabledHotPaintState(Enabled, Hot);
    }
}

void GetStateImageIndexes(TXCustomCollection* Collection, const String& BaseName, TXStateImageIndexes& Indexes)
{
    // Every slot starts at 0, so nothing from an earlier use is left.
    Indexes.fill(0);
    auto Find = [&](TXPaintState State) {
        // A null collection finds nothing, so every slot ends at 0.
        return Collection ? Collection->IndexOfName(StateImagePrefix(State) + BaseName) : -1;
    };
    auto Slot = [&](TXPaintState State) -> Integer& { return Indexes[size_t(State) - 1]; };

    // Looked up once, because every simple state without its own picture takes the Off_ picture.
    const Integer OffIndex = Find(cstOff);
    // The simple states are filled before the combined ones below, which read their fallbacks from
    // these slots.
    for (TXPaintState State : { cstDis, cstHot, cstOff, cstOn, cstMix, cstPress, cstFocus }) {
        const Integer Own = Find(State);
        Slot(State) = Own >= 0 ? Own : OffIndex >= 0 ? OffIndex : 0;
    }
    // FocusOn falls back to On, which may itself already have fallen back to Off.
    const std::pair<TXPaintState, TXPaintState> Combined[] = { { cstDisOn, cstDis }, { cstHotOn, cstHot },
        { cstFocusOn, cstOn }, { cstDisMix, cstDis }, { cstHotMix, cstHot } };
    for (const auto& [State, Fallback] : Combined) {
        const Integer Own = Find(State);
        Slot(State) = Own >= 0 ? Own : Slot(Fallback);
    }
}

void GetStateImageIndexesOfCollection(TXCustomCollection* Collection, TXStateImageIndexes& Indexes)
{
    String BaseName;
    if (Collection && Collection->Count() > 0) {
        const String Name = Collection->Items(0)->DisplayName();
        const size_t Bar = Name.find(u'_');
        // Only the first item's name is looked at. Example: "Hot_Close" gives the base "Close",
        // and a name without "_" is used whole.
        BaseName = Bar == String::npos ? Name : Name.substr(Bar + 1);
    }
    GetStateImageIndexes(Collection, BaseName, Indexes);
}
