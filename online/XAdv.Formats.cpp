/*
 * A registry, created on first use, maps format ids to content classes and filer classes, with
 * bitsets of registered and showable ids. Registration stores both classes under the id and sets
 * the bits; each lookup scans the list in order and answers null for an unknown id. The unit's
 * start registers formats 1 and 2, and its end frees the registry, after which the next access
 * creates an empty one.
 */
#include "online/XAdv.Formats.h"
#include "framework/forms/XSpark.Maps.Filers.h"
#include "framework/forms/XSpark.VCL.MapContent.h"
#include "platform/rtl/Units.h"
#include <utility>
#include <vector>

namespace {

// Searched in order; an id registered again keeps its place.
using TClassMap = std::vector<std::pair<Byte, TClass>>;

struct TFormatRegistry {
    TClassMap Contents;
    TClassMap Filers;
    TXAdPartFormats Registered;
    TXAdPartFormats Showable;
};

TFormatRegistry* Registry = nullptr;

TFormatRegistry& TheRegistry()
{
    if (!Registry)
        Registry = new TFormatRegistry;
    return *Registry;
}

// An id that is already present keeps its slot and takes the new class. For example, Put(Map, 2,
// A) then Put(Map, 2, B) leaves one entry holding B.
void Put(TClassMap& Map, Byte Id, TClass Class)
{
    for (auto& Entry : Map)
        if (Entry.first == Id) {
            Entry.second = Class;
            return;
        }
    Map.emplace_back(Id, Class);
}

TClass Get(const TClassMap& Map, Byte Id)
{
    for (const auto& Entry : Map)
        if (Entry.first == Id)
            return Entry.second;
    return nullptr;
}

void InitFormats()
{
    // The simple map first: the map frame would take any picture and show
    // nothing of it.
    RegisterAdPartFormat<TXSimpleMapContentFrame>(1, TXSimpleMapObject::StaticClass(),
        TXRSimpleMapObjectFiler::StaticClass());
    RegisterAdPartFormat<TXMapContentFrame>(2, TXMapObject::StaticClass(), TXRMapObjectFiler::StaticClass());
}

void DoneFormats()
{
    delete Registry;
    Registry = nullptr;
}

} // namespace

X_UNIT(XAdv_Formats, "XAdv.Formats", ({ "XCore.Classes" }), &InitFormats, &DoneFormats)

void RegisterAdPartFormat(Byte Id, TClass ContentClass, TClass FilerClass, const TXContentFrameEntry& Frame,
    bool Showable)
{
    TFormatRegistry& R = TheRegistry();
    // The showable bit is only ever set, never cleared, so it stays set when an id is registered
    // again without it.
    R.Registered.set(Id);
    if (Frame.FrameClass)
        RegisterContentFrameClass(Frame);
    Put(R.Contents, Id, ContentClass);
    Put(R.Filers, Id, FilerClass);
    if (Showable)
        R.Showable.set(Id);
}

TClass GetAdPartContentClass(Byte Id)
{
    return Get(TheRegistry().Contents, Id);
}

TClass GetAdPartFilerClass(Byte Id)
{
    return Get(TheRegistry().Filers, Id);
}

const TXAdPartFormats& RegisteredAdPartFormats()
{
    return TheRegistry().Registered;
}

const TXAdPartFormats& ShowableAdPartFormats()
{
    return TheRegistry().Showable;
}

Integer AdPartFormatCount()
{
    // Put never adds an id twice, so this counts distinct registered ids.
    return Integer(TheRegistry().Contents.size());
}
