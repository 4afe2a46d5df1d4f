/*
 * Checks the CRC-32 helpers on buffers and stream ranges: the result and error state on success,
 * the zeroed result and xecCRCFailed on any failure, and the check functions' mismatch reporting,
 * both as a return value and, when asked to raise, as a raised error code.
 */
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Qi.CRC.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <numeric>

namespace {

// A stream whose reads fail the way a vanished device does.
class TFailingStream : public TMemoryStream {
public:
    // Read throws instead of returning a short count, so the CRC functions must turn an exception
    // into a failure of their own.
    Int64 Read(void*, Int64) override { throw EReadError(u"device gone"); }
};

TEST(QiCRC, KnownValues)
{
    // Starting at 1 shows the in-out value is replaced rather than used as a seed; 0xCBF43926 is
    // the standard CRC-32 check value for "123456789".
    Cardinal CRC = 1;
    EXPECT_TRUE(CRC32OfBuffer(CRC, "123456789", 9));
    EXPECT_EQ(CRC, 0xCBF43926u);
    // An empty buffer succeeds and yields 0.
    EXPECT_TRUE(CRC32OfBuffer(CRC, nullptr, 0));
    EXPECT_EQ(CRC, 0u);
}

TEST(QiCRC, StreamRangeUsesExactlyItsBytes)
{
    std::vector<Byte> Data(100);
    std::iota(Data.begin(), Data.end(), Byte(0));
    auto S = MakeOwned<TBytesStream>(Data);
    Cardinal Expected = 0, CRC = 0;
    // Expected is the CRC of bytes 5 to 14, which hold the values 5 to 14.
    CRC32OfBuffer(Expected, Data.data() + 5, 10);
    // A stale error set beforehand must be cleared by a successful call, as the error code check
    // below shows.
    SetXError(xecReadFailed, 0, {}, false);
    // The count, 10, comes before the start, 5.
    ASSERT_TRUE(CRC32OfStreamRange(CRC, S.get(), false, 10, 5));
    EXPECT_EQ(CRC, Expected);
    EXPECT_EQ(GetXErrorCode(), 0);

    CRC32OfBuffer(Expected, Data.data(), 100);
    // Sums all 100 bytes, matching the buffer CRC computed just above.
    ASSERT_TRUE(CRC32OfStream(CRC, S.get(), false));
    EXPECT_EQ(CRC, Expected);
    EXPECT_TRUE(CheckCRC32OfStream(Expected, S.get(), false));
}

TEST(QiCRC, StreamFailures)
{
    auto Failing = MakeOwned<TFailingStream>();
    Failing->SetSize(50);
    auto Short = MakeOwned<TBytesStream>(std::vector<Byte>(20));
    struct TCase {
        TStream* Stream;
        Int64 Count, Start;
    };
    // Each case fails differently: a throwing read, bytes 15 to 24 of a 20-byte stream, a negative
    // count, and no stream at all.
    const TCase Cases[] = {
        { Failing.get(), 10, 0 },
        { Short.get(), 10, 15 }, // the range runs past the end
        { Short.get(), -1, 0 },
        { nullptr, 1, 0 },
    };
    for (const TCase& C : Cases) {
        Cardinal CRC = 7;
        ClearXError();
        EXPECT_FALSE(CRC32OfStreamRange(CRC, C.Stream, false, C.Count, C.Start));
        // Failure zeroes the result, which was 7, and reports xecCRCFailed whatever the cause.
        EXPECT_EQ(CRC, 0u);
        EXPECT_EQ(GetXErrorCode(), xecCRCFailed);
    }
    Cardinal CRC = 0;
    EXPECT_EQ(Testing::RaisedCode([&] { CRC32OfStreamRange(CRC, Failing.get(), true, 10, 0); }), xecCRCFailed);
    EXPECT_EQ(Testing::RaisedCode([&] { CRC32OfStream(CRC, Failing.get(), true); }), xecCRCFailed);
    ClearXError();
    // A read failure inside the check is reported as xecCRCFailed, not as a mismatch.
    EXPECT_FALSE(CheckCRC32OfStream(0, Failing.get(), false));
    EXPECT_EQ(GetXErrorCode(), xecCRCFailed);
}

TEST(QiCRC, Checks)
{
    ClearXError();
    EXPECT_TRUE(CheckCRC32OfBuffer(0xCBF43926u, "123456789", 9, false));
    EXPECT_FALSE(CheckCRC32OfBuffer(0x12345678u, "123456789", 9, false));
    EXPECT_EQ(GetXErrorCode(), xecCRCMismatch);
    // With raising on, a mismatch is raised with the same code it would have reported.
    EXPECT_EQ(Testing::RaisedCode([] { CheckCRC32OfBuffer(1, "x", 1, true); }), xecCRCMismatch);
    auto S = MakeOwned<TBytesStream>(std::vector<Byte> { '1', '2', '3', '4', '5', '6', '7', '8', '9' });
    ClearXError();
    EXPECT_FALSE(CheckCRC32OfStream(1, S.get(), false));
    EXPECT_EQ(GetXErrorCode(), xecCRCMismatch);
}

}
