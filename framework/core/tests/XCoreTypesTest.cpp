/*
 * Checks the core helper types against fixed cases: byte array lists and copies, setting single
 * and multiple bits in 32- and 64-bit values, HiMetric to pixel conversion, nested update counting
 * with its sentinel interface, and bound procedures with their comparer.
 */
#include "framework/core/XCore.Types.h"
#include <gtest/gtest.h>

TEST(XByteArrays, CopiesAreIndependent)
{
    TXByteArrays List;
    AppendBytes({ 0xFF, 0xD8 }, List);
    AppendBytes("<xml>", 5, List);
    ASSERT_EQ(List.size(), 2u);
    EXPECT_EQ(List[1], TXByteArray({ '<', 'x', 'm', 'l', '>' }));
    TXByteArray Copy;
    // CopyBytes must give Copy its own storage, because zeroing List[0][0] afterwards has to leave
    // Copy at FF D8.
    CopyBytes(List[0], Copy);
    List[0][0] = 0;
    EXPECT_EQ(Copy, TXByteArray({ 0xFF, 0xD8 }));
}

TEST(XTypes, BitRoutines)
{
    struct Case {
        Cardinal Value;
        Integer Bit;
        bool State;
        Cardinal Expected;
    };
    // Bit indices outside 0..31 (32, 200, -1) leave the value unchanged. Inside that range the bit
    // is set or cleared as asked: clearing bit 2 of 5 (binary 101) gives 1.
    const Case Cases[] = {
        { 0, 0, true, 1 },
        { 0, 31, true, 0x80000000u },
        { 0xFFFFFFFFu, 31, false, 0x7FFFFFFFu },
        { 5, 2, false, 1 },
        { 5, 32, true, 5 },
        { 5, 200, false, 5 },
        { 5, -1, true, 5 },
    };
    for (const Case& C : Cases)
        EXPECT_EQ(SetBit(C.Value, C.Bit, C.State), C.Expected) << C.Value << " bit " << C.Bit;

    // Out-of-range indices are skipped, not wrapped: bits 0 and 3 give 1 + 8 = 9, and 32, 40 and
    // -5 add nothing; clearing bits 0 and 7 of 0xFF gives 0x7E.
    EXPECT_EQ(SetBits(0, { 0, 3, 32, 40, -5 }, true), 9u);
    EXPECT_EQ(SetBits(0xFF, { 0, 7, 99 }, false), 0x7Eu);
    EXPECT_TRUE(IsBitSet(0x80000000u, 31));
    EXPECT_FALSE(IsBitSet(0xFFFFFFFFu, 40));
    EXPECT_FALSE(IsBitSet(0xFFFFFFFFu, 32));
    EXPECT_FALSE(IsBitSet(0xFFFFFFFFu, -1));
    EXPECT_EQ(SetBit64(0, 63, true), 0x8000000000000000ull);
    EXPECT_EQ(SetBit64(7, 64, false), 7u);
}

TEST(XTypes, HiMetricToPixelsRoundsHalfToEven)
{
    struct Case {
        Word DPI;
        Integer Value;
        Integer Expected;
    };
    // 2540 HiMetric units make one inch, so at 96 DPI they give 96 pixels, and DPI 0 returns the
    // value unchanged. At 1 DPI, 1270 is 0.5 and rounds to 0, while 3810 is 1.5 and rounds to 2,
    // and negatives mirror this. The extreme rows expect the result held at the Integer limits.
    const Case Cases[] = {
        { 96, 2540, 96 },
        { 0, 1234, 1234 },
        { 1, 1270, 0 },
        { 1, 3810, 2 },
        { 1, -1270, 0 },
        { 1, -3810, -2 },
        { 96, 1000, 38 },
        { 65535, 2147483647, 2147483647 },
        { 65535, -2147483647 - 1, -2147483647 - 1 },
    };
    for (const Case& C : Cases)
        EXPECT_EQ(HiMetricToPixels(C.DPI, C.Value), C.Expected) << C.DPI << " " << C.Value;
}

TEST(XTypes, UpdateCountIsIdleOnlyAfterTheOutermostEnd)
{
    TXUpdateCount Count;
    EXPECT_TRUE(Count.IsIdle());
    Count.BeginUpdate();
    Count.BeginUpdate();
    Count.EndUpdate();
    EXPECT_FALSE(Count.IsIdle());
    Count.EndUpdate();
    EXPECT_TRUE(Count.IsIdle());

    // The sentinel reports no interface and sets the out pointer to null; it is preset to &Count
    // so the change shows. It answers -1 to both reference calls.
    IInterface* Sentinel = XUpdateSentinel();
    void* Out = &Count;
    EXPECT_EQ(Sentinel->QueryInterface(IInterface::IID, &Out), E_NOINTERFACE);
    EXPECT_EQ(Out, nullptr);
    EXPECT_EQ(Sentinel->_AddRef(), -1);
    EXPECT_EQ(Sentinel->_Release(), -1);
}

namespace {
int PlainCalls = 0;
void PlainProc()
{
    ++PlainCalls;
}
struct TCounter {
    int Calls = 0;
    void Tick() { ++Calls; }
};
}

TEST(XTypes, AnyProcedureCallsAndOrders)
{
    TCounter A, B;
    // Method binds the member to one object, and two bindings of the same member and object
    // compare equal below.
    auto MA = TXAnyProcedure::Method<&TCounter::Tick>(&A);
    MA.Invoke();
    TXAnyProcedure::Method<&TCounter::Tick>(&B).Invoke();
    TXAnyProcedure::Plain(&PlainProc).Invoke();
    EXPECT_EQ(A.Calls, 1);
    EXPECT_EQ(B.Calls, 1);
    EXPECT_EQ(PlainCalls, 1);
    EXPECT_EQ(MA, TXAnyProcedure::Method<&TCounter::Tick>(&A));

    // Low and High share the code pointer and differ only in the data pointer, so the sign must
    // come from the data pointers.
    TXAnyProcedureComparer Comparer;
    // Data pointers 4 GiB apart: a 32-bit difference would give the wrong sign.
    TXAnyProcedure Low { &PlainProc, reinterpret_cast<void*>(NativeUInt(0x1000)) };
    TXAnyProcedure High { &PlainProc, reinterpret_cast<void*>(NativeUInt(0x100001000ull)) };
    EXPECT_LT(Comparer.Compare(Low, High), 0);
    EXPECT_GT(Comparer.Compare(High, Low), 0);
    EXPECT_EQ(Comparer.Compare(Low, Low), 0);
}
