/*
 * Tests registry reads with defaults against a registry folder redirected to a temporary folder,
 * which TearDown undoes by setting an empty folder.
 */
#include "framework/core/XCore.Registry.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>

namespace {
class XRegistryTest : public testing::Test {
protected:
    Testing::TTempFolder Folder { "xregistry-test" };
    void SetUp() override { SetRegistryFolder(UTF8ToString(Folder.Path().string())); }
    void TearDown() override { SetRegistryFolder({}); }
};
}

TEST_F(XRegistryTest, ReadsWithDefaults)
{
    auto Reg = MakeOwned<TXRegistry>();
    ASSERT_TRUE(Reg->OpenKey(u"Software\\Test", true));
    Reg->WriteInteger(u"Number", 42);
    Reg->WriteString(u"Text", u"hello");
    EXPECT_EQ(Reg->ReadIntegerDef(u"Number", 7), 42);
    // A value stored as a string gives the integer default, as a missing one does; the string
    // reads below show the reverse.
    EXPECT_EQ(Reg->ReadIntegerDef(u"Text", 7), 7);
    EXPECT_EQ(Reg->ReadIntegerDef(u"Missing", 7), 7);
    EXPECT_EQ(Reg->ReadStringDef(u"Text", u"d"), u"hello");
    EXPECT_EQ(Reg->ReadStringDef(u"Number", u"d"), u"d");
    EXPECT_EQ(Reg->ReadStringDef(u"Missing", u"d"), u"d");
    Reg->CloseKey();
    // With the key closed, reads fall back to the default.
    EXPECT_EQ(Reg->ReadIntegerDef(u"Number", 7), 7);
}
