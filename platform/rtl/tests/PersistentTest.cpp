/*
 * Tests the copy rules between persistent objects. TPoint2's Assign copies from another TPoint2
 * and passes anything else to the base Assign. The first test shows the base then lets the source
 * write itself through its AssignTo, or raises EConvertError naming both classes, or nil for a
 * null source. The second test checks that an interfaced persistent with no owner answers -1 from
 * its counting calls, and that one owned by a component passes the call to the owner and comes
 * back still alive.
 */
#include "platform/rtl/Component.h"
#include "platform/rtl/Persistent.h"
#include <gtest/gtest.h>

namespace {

class TPoint2 : public TPersistent {
    X_CLASS(TPoint2, TPersistent)
public:
    int X = 0;
    // Only another TPoint2 is copied here; every other source, null included, goes to the base
    // Assign.
    void Assign(TPersistent* Source) override
    {
        if (auto* P = DynamicCast<TPoint2>(Source))
            X = P->X;
        else
            inherited::Assign(Source);
    }
};

// Knows how to copy itself into a TPoint2, which does not know it.
class TExporter : public TPersistent {
    X_CLASS(TExporter, TPersistent)
public:
    int Value = 42;
    // Runs on the source side once the destination's Assign has not handled the copy. It writes
    // Value into a TPoint2 and passes any other destination on to the base.
    void AssignTo(TPersistent* Dest) override
    {
        if (auto* P = DynamicCast<TPoint2>(Dest))
            P->X = Value;
        else
            inherited::AssignTo(Dest);
    }
};

}
X_REGISTER_CLASS(TPoint2)
X_REGISTER_CLASS(TExporter)

TEST(Persistent, AssignAsksTheSourceAndReportsWhatNeitherSideKnows)
{
    auto Point = MakeOwned<TPoint2>();
    auto Exporter = MakeOwned<TExporter>();
    auto Plain = MakeOwned<TPersistent>();

    // TPoint2::Assign does not know TExporter, so the call goes through the base to
    // TExporter::AssignTo, which writes 42.
    Point->Assign(Exporter.get());
    EXPECT_EQ(Point->X, 42);

    struct Case {
        TPersistent* Dest;
        TPersistent* Source;
        const char16_t* Message;
    };
    // In each row neither side has an override for the other: Plain overrides nothing, and TPoint2
    // has no AssignTo. The message therefore names the source class first (nil when null), then
    // the destination class.
    const Case Cases[] = {
        { Point.get(), nullptr, u"Cannot assign a nil to a TPoint2" },
        { Point.get(), Plain.get(), u"Cannot assign a TPersistent to a TPoint2" },
        { Exporter.get(), Point.get(), u"Cannot assign a TPoint2 to a TExporter" },
        { Plain.get(), nullptr, u"Cannot assign a nil to a TPersistent" },
    };
    for (const Case& C : Cases) {
        try {
            C.Dest->Assign(C.Source);
            ADD_FAILURE() << "no error for " << StringToUTF8(C.Message);
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
    }
}

TEST(Persistent, InterfacedPersistentCountsOnlyThroughItsOwner)
{
    class TOwnedPart : public TInterfacedPersistent {
    public:
        TPersistent* Owner = nullptr;
        TPersistent* GetOwner() override { return Owner; }
    };
    auto Alone = MakeOwned<TOwnedPart>();
    // With no owner nothing is counted, and both calls answer -1.
    EXPECT_EQ(Alone->_AddRef(), -1);
    EXPECT_EQ(Alone->_Release(), -1);

    // A component owner answers IInterface and counts nothing either; the
    // call must reach it and come back without freeing anything.
    auto Owner = MakeOwned<TComponent>(nullptr);
    // Made with new and ended by Free, not by a smart pointer, so the test decides when it goes.
    auto* Part = new TOwnedPart;
    Part->Owner = Owner.get();
    Construct(Part);
    // The release reaches the TComponent owner, which also answers -1 and frees nothing, so Part
    // is still usable below.
    EXPECT_EQ(Part->_Release(), -1);
    // The local class declares no X_CLASS, and the expected name path is the base class's name.
    EXPECT_EQ(Part->GetNamePath(), u"TInterfacedPersistent");
    Part->Free();
}
