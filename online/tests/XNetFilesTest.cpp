/*
 * Checks how the file collection matches items by URL, local path and POST text, and how it
 * reports sizes and report flags and copies items together with their memory content.
 */
#include "online/XNet.Files.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>

TEST(XNetFileCollection, ItemsAreFoundByUrlNameAndPostText)
{
    TOwnedPtr<TXNetFileCollection> Files(New<TXNetFileCollection>(static_cast<TPersistent*>(nullptr)));
    TXNetFileItem* A = Files->AddFile(u"http://www.x.invalid/a", u"/tmp/a", u"");
    EXPECT_EQ(A->Size, -1);
    EXPECT_FALSE(A->IsPost);
    // Adding the same URL, path and empty POST text again returns the existing item instead of
    // adding one.
    EXPECT_EQ(Files->AddFile(u"http://www.x.invalid/a", u"/tmp/a", u""), A);
    TXNetFileItem* B = Files->AddFile(u"http://www.x.invalid/a", u"/tmp/a", u"k=1");
    EXPECT_NE(B, A) << "a different POST text adds a second item";
    EXPECT_TRUE(B->IsPost);
    EXPECT_EQ(Files->Count(), 2);
    EXPECT_EQ(Files->AddURL(u"http://www.x.invalid/a", u"/tmp/a"), A);
    // The same URL with another local path does not return the first item, so the path takes part
    // in matching.
    EXPECT_NE(Files->AddURL(u"http://www.x.invalid/a", u"/tmp/b"), A);
    EXPECT_EQ(Files->FindByURL(u""), nullptr);
    // URL lookup is case-sensitive, so an upper-case scheme finds nothing.
    EXPECT_EQ(Files->FindByURL(u"HTTP://www.x.invalid/a"), nullptr);
    EXPECT_FALSE(Files->AllSizesKnown());
    for (Integer I = 0; I < Files->Count(); ++I)
        Files->Items(I)->Size = 5;
    EXPECT_TRUE(Files->AllSizesKnown());
    EXPECT_EQ(Files->CurrentSize(), 5);
    EXPECT_FALSE(Files->AnyReport());
    B->Report = true;
    EXPECT_TRUE(Files->AnyReport());

    // A copy takes the memory content too.
    A->Content()->Write("abc", 3);
    TOwnedPtr<TXNetFileCollection> Copy(New<TXNetFileCollection>(static_cast<TPersistent*>(nullptr)));
    Copy->Assign(Files.get());
    EXPECT_EQ(Copy->Count(), Files->Count());
    EXPECT_EQ(Copy->Items(0)->Content()->Size(), 3);
    // The POST text reads back with a trailing CRLF after being copied.
    EXPECT_EQ(Testing::U8(Copy->Items(1)->PostParams()->Text()), "k=1\r\n");
}
