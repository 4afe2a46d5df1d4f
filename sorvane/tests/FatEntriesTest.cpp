// Directory entries judged from raw bytes: the plausibility tests as one
// table, and the name, cluster and dates an entry decodes to.
#include "platform/rtl/DateTime.h"
#include "sorvane/carving/XDR.Work.F.h"
#include <array>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using TEntry = std::array<Byte, 32>;

// Builds a 32-byte entry: 11 name bytes at 0, attributes at 11, the cluster's high word at 20-21,
// its low word at 26-27 and the size little-endian at 28-31. For example, cluster 0x00120034 gives
// E[26]=0x34, E[27]=0x00, E[20]=0x12, E[21]=0x00. memcpy takes exactly 11 bytes, embedded zeros
// included.
TEntry MakeEntry(const char* Name11, Byte Attributes, Cardinal Size = 0, Cardinal Cluster = 0)
{
    TEntry E {};
    std::memcpy(E.data(), Name11, 11);
    E[11] = Attributes;
    E[20] = Byte(Cluster >> 16);
    E[21] = Byte(Cluster >> 24);
    E[26] = Byte(Cluster);
    E[27] = Byte(Cluster >> 8);
    for (int I = 0; I < 4; ++I)
        E[size_t(28 + I)] = Byte(Size >> (8 * I));
    return E;
}

// E is taken by value, so the entry passed in stays unchanged and cases can share a base entry.
TEntry With(TEntry E, size_t At, Byte Value)
{
    E[At] = Value;
    return E;
}

TEST(FatEntries, PlausibilityTable)
{
    const TEntry File = MakeEntry("PHOTO   JPG", 0x20, 1234, 5);
    const TEntry DotDot = MakeEntry("..         ", 0x10);
    // Letters with zero bytes between them, under attribute 0x0F.
    TEntry LongName = MakeEntry("Ap\0h\0o\0t\0o\0", 0x0F);
    struct TCase {
        const char* What;
        TEntry Entry;
        bool Valid, IsFile, IsSubdir;
    };
    // The three expectations are independent. "tenths 200" and "attributes 64" are invalid yet
    // still files, so IsFileDirEntry does not depend on IsValidDirEntry. "empty file", with size 0
    // and cluster 0, is valid but not a file.
    const TCase Cases[] = {
        { "plain file", File, true, true, false },
        { "deleted file (E5)", With(File, 0, 0xE5), true, true, false },
        { "lower-case letter", With(File, 2, 'o'), false, false, false },
        { "dot in the name", With(File, 3, '.'), false, false, false },
        { "control character", With(File, 9, 0x01), false, false, false },
        { "empty file", MakeEntry("EMPTY   TXT", 0x20, 0, 0), true, false, false },
        { "tenths 199", With(File, 13, 199), true, true, false },
        { "tenths 200", With(File, 13, 200), false, true, false },
        { "attributes 64", With(File, 11, 0x40), false, true, false },
        { "folder", MakeEntry("DCIM       ", 0x10, 0, 3), true, false, true },
        { "folder with size 513", MakeEntry("DCIM       ", 0x10, 513, 3), false, false, true },
        { "folder with size 1024", MakeEntry("DCIM       ", 0x10, 1024, 3), true, false, true },
        { "volume label", MakeEntry("CARD       ", 0x08), true, false, false },
        { "dot entry", MakeEntry(".          ", 0x10), true, false, false },
        { "dot-dot entry", DotDot, true, false, false },
        { "dot-dot with attributes 30", With(DotDot, 11, 0x30), false, false, false },
        { "dot-dot with a size", MakeEntry("..         ", 0x10, 512), false, false, false },
        { "dot followed by a letter", MakeEntry(".A         ", 0x10), false, false, false },
        { "long-name part", LongName, true, false, false },
        { "long-name part with a type", With(LongName, 12, 1), false, false, false },
        { "long-name part with a cluster", With(LongName, 26, 1), false, false, false },
        { "all zeros (end)", TEntry {}, true, false, false },
        { "zero first byte, then data", With(TEntry {}, 31, 1), false, false, false },
        { "first byte 05", With(File, 0, 0x05), true, true, false },
        { "high bytes", With(With(File, 1, 0x80), 10, 0xFF), true, true, false },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        EXPECT_EQ(IsValidDirEntry(C.Entry.data()), C.Valid);
        EXPECT_EQ(IsFileDirEntry(C.Entry.data()), C.IsFile);
        EXPECT_EQ(IsSubdirectoryEntry(C.Entry.data()), C.IsSubdir);
    }
    EXPECT_TRUE(IsEndDirEntry(TEntry {}.data()));
    EXPECT_TRUE(IsErasedDirEntry(With(File, 0, 0xE5).data()));
    EXPECT_TRUE(IsLongNameEntry(LongName.data()));
    EXPECT_FALSE(IsValidShortName(LongName.data()));
    // Attributes 0xFF read as 0x3F: only the low six bits are kept.
    EXPECT_EQ(DirEntryAttributes(With(File, 11, 0xFF).data()), 0x3F);
}

TEST(FatEntries, NameClusterAndDates)
{
    TEntry E = MakeEntry("PHOTO   JPG", 0x20, 1234, 0x00120034);
    EXPECT_EQ(DirEntryName(E.data()), u"PHOTO.JPG");
    // A blank extension still leaves the dot, giving "README.".
    EXPECT_EQ(DirEntryName(MakeEntry("README     ", 0x20, 1).data()), u"README.");
    // A first byte of 0x05 reads back as U+00E5.
    EXPECT_EQ(DirEntryName(With(E, 0, 0x05).data()), u"\u00E5HOTO.JPG");
    // With the second argument true the high word at 20-21 is joined to the low word; with false
    // only the low word 0x0034 counts.
    EXPECT_EQ(DirEntryFirstCluster(E.data(), true), 0x00120034u);
    EXPECT_EQ(DirEntryFirstCluster(E.data(), false), 0x0034u);
    EXPECT_EQ(DirEntryFileSize(E.data()), 1234u);

    // Written 2024-03-05 14:07:32, created 2023-12-31 23:59:58, accessed 2024-03-06.
    auto Put16 = [&E](size_t At, Word V) {
        E[At] = Byte(V);
        E[At + 1] = Byte(V >> 8);
    };
    // The time word is hour << 11 | minute << 5 | seconds / 2, so 16 stands for 32 seconds.
    Put16(22, Word(14 << 11 | 7 << 5 | 16));
    // The date word is year offset << 9 | month << 5 | day; 44 decodes to 2024, so the offset base
    // is 1980.
    Put16(24, Word(44 << 9 | 3 << 5 | 5));
    // 29 halves give 58 seconds.
    Put16(14, Word(23 << 11 | 59 << 5 | 29));
    Put16(16, Word(43 << 9 | 12 << 5 | 31));
    // The accessed field holds a date only, so it is compared with EncodeDate.
    Put16(18, Word(44 << 9 | 3 << 5 | 6));
    EXPECT_EQ(DirEntryModified(E.data()), EncodeDateTime(2024, 3, 5, 14, 7, 32, 0));
    EXPECT_EQ(DirEntryCreated(E.data()), EncodeDateTime(2023, 12, 31, 23, 59, 58, 0));
    EXPECT_EQ(DirEntryAccessed(E.data()), EncodeDate(2024, 3, 6));
    // Stamps that do not convert, and long-name parts, read as 0.
    Put16(24, 0);
    // A zero date no longer converts, so the modification stamp reads as 0.
    EXPECT_EQ(DirEntryModified(E.data()), 0);
    // With the long-name attribute, the entry's creation stamp reads as 0 even though its date and
    // time bytes are intact.
    EXPECT_EQ(DirEntryCreated(With(E, 11, 0x0F).data()), 0);
}

}
