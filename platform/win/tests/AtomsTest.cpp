/*
 * Tests the global atom table: names match whatever their case and share one id with a count of
 * references, ids start at MinGlobalAtom, and a freed id serves the next new name.
 * GlobalDeleteAtom gives 0 when it drops a reference and returns the id itself when it refuses.
 */
#include "platform/win/Atoms.h"
#include <gtest/gtest.h>

TEST(GlobalAtoms, NamesAreCountedCaseBlindAndIdsStartAt0xC000)
{
    const ATOM Next = GlobalAddAtomW(u"Atoms test Ctrl+Alt+N Hot Key");
    ASSERT_GE(Next, MinGlobalAtom);
    // Another case is the same name: one more reference, same id.
    EXPECT_EQ(GlobalAddAtomW(u"ATOMS TEST ctrl+alt+n HOT KEY"), Next);
    EXPECT_EQ(GlobalFindAtomW(u"atoms test ctrl+alt+n hot key"), Next);
    EXPECT_EQ(GlobalGetAtomNameW(Next), u"Atoms test Ctrl+Alt+N Hot Key");
    // The same words without the keys are a different name and need their own id.
    const ATOM Other = GlobalAddAtomW(u"Atoms test  Hot Key");
    ASSERT_GE(Other, MinGlobalAtom);
    EXPECT_NE(Other, Next);

    // Two adds need two deletes; the last frees the name.
    EXPECT_EQ(GlobalDeleteAtom(Next), 0);
    EXPECT_EQ(GlobalFindAtomW(u"Atoms test Ctrl+Alt+N Hot Key"), Next);
    EXPECT_EQ(GlobalDeleteAtom(Next), 0);
    EXPECT_EQ(GlobalFindAtomW(u"Atoms test Ctrl+Alt+N Hot Key"), 0);
    EXPECT_EQ(GlobalGetAtomNameW(Next), u"");
    EXPECT_EQ(GlobalDeleteAtom(Next), Next) << "no atom any more";
    // The freed id serves the next new name.
    const ATOM Again = GlobalAddAtomW(u"Atoms test Ctrl+Shift+P Hot Key");
    EXPECT_EQ(Again, Next);
    EXPECT_EQ(GlobalDeleteAtom(Again), 0);
    EXPECT_EQ(GlobalDeleteAtom(Other), 0);
}

TEST(GlobalAtoms, BadNamesAndUnknownIdsAreRefused)
{
    const struct {
        String Name;
        bool Taken;
    } Cases[] = {
        { u"", false },
        { String(MaxAtomNameLength, u'a'), true },
        { String(MaxAtomNameLength + 1, u'a'), false },
    };
    for (const auto& C : Cases) {
        const ATOM Id = GlobalAddAtomW(C.Name);
        // The streamed size tells which case failed.
        EXPECT_EQ(Id != 0, C.Taken) << C.Name.size();
        if (Id) {
            EXPECT_EQ(GlobalDeleteAtom(Id), 0);
        }
    }
    // Zero, an id just below the first atom id, and an id never handed out are all refused, each
    // returned as given.
    for (ATOM Unknown : { ATOM(0), ATOM(1), ATOM(0xBFFF), ATOM(0xFFFF) })
        EXPECT_EQ(GlobalDeleteAtom(Unknown), Unknown);
}
