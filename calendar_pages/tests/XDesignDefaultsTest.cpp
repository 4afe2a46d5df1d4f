/*
 * Checks the look defaults, objects that hold a chosen set of design values and write them into
 * items through Assign. For each default the first test writes it into every kind it serves and
 * checks that the values arrived. It then fills a fresh default of the same class back from that
 * item and writes it into a new item. It also checks that an item of an unserved kind keeps its
 * stored text, that filling a default from such an item throws, and that a copy of the default
 * matches it by stored text. The second test pins the values of fresh defaults and checks that
 * each look default class is found by its name.
 */
#include "calendar_pages/tests/DesignTestSupport.h"
#include "calendar_pages/XDesign.Defaults.h"
#include "calendar_pages/XDesign.Schedule.h"
#include "calendar_pages/XDesign.Text.h"
#include "framework/core/XCore.ComponentText.h"
#include <gtest/gtest.h>
#include <functional>
#include <type_traits>
#include <vector>

using namespace DesignTesting;

namespace {

// Stored text of an object, used as a fingerprint of all its saved properties; a failed save fails
// the test and returns the text as it stands.
String TextOf(TObject* Object)
{
    String Text;
    EXPECT_TRUE(SaveObjectToText(Object, Text, true, true, nullptr));
    return Text;
}

// Only text items and week/month items carry a font; callers use this for those kinds alone.
TFont* FontOf(TXDesignItem* Item)
{
    if (auto* T = DynamicCast<TXDTextItem>(Item))
        return T->Font();
    return DynamicCast<TXDWeekMonthItem>(Item)->Font();
}

// An item with a 30-pixel red Arial font, as a layout would give it.
template<class T>
std::function<TXDesignItem*(TXPageObject*)> Kind()
{
    // Each served kind is a factory rather than an item, so one case can add as many fresh items
    // of that kind to its page as it needs. Kinds with a font get Arial 30, colour 0x0000FF, so a
    // check can tell which font fields a default replaced.
    return [](TXPageObject* Page) -> TXDesignItem* {
        return AddItem<T>(Page, [](T* I) {
            // if constexpr keeps the SetFont call out of kinds without a font.
            if constexpr (std::is_base_of_v<TXDTextItem, T> || std::is_base_of_v<TXDWeekMonthItem, T>) {
                TOwnedPtr<TFont> F(MakeOwned<TFont>());
                F->SetName(u"Arial");
                F->SetHeight(30);
                F->SetColor(0x0000FF);
                I->SetFont(F.get());
            }
        });
    };
}

// Differs from Kind's font in every field: the name, height 70 against 30, colour 0x00FF00 against
// 0x0000FF, and bold.
TOwnedPtr<TFont> SerifBold()
{
    TOwnedPtr<TFont> F(MakeOwned<TFont>());
    F->SetName(u"Liberation Serif");
    F->SetHeight(70);
    F->SetColor(0x00FF00);
    F->SetStyle(StyleBit(fsBold));
    return F;
}

// The serif face arrived; the item's own size and colour stayed.
bool HasSerifFace(TXDesignItem* Item)
{
    // Style is tested by its bold bit alone, so other style bits may differ and still pass.
    TFont* F = FontOf(Item);
    return F->Name() == u"Liberation Serif" && (F->Style() & StyleBit(fsBold)) && F->Height() == 30 &&
        F->Color() == 0x0000FF;
}

TEST(DesignDefaults, LookDefaultsWriteIntoTheirKindsOnly)
{
    // Took must fail on a fresh item and hold after Assign; the loop checks both, so a predicate
    // that is true from the start cannot pass a case.
    struct TCase {
        const char* Name;
        std::function<TXDDefaultItem*()> Make;
        std::vector<std::function<TXDesignItem*(TXPageObject*)>> Served;
        std::function<bool(TXDesignItem*)> Took;
        // An item of a kind the default does not serve: it stays as it was.
        std::function<TXDesignItem*(TXPageObject*)> Other;
        // False where the item lacks some of the values (the month style
        // takes the day shadow only from a month item).
        bool Refills = true;
    };
    const TCase Cases[] = {
        { "notes alpha",
            [] {
                auto* D = New<TXDDefaultNotesAlpha>();
                D->SetNotesAlpha(200);
                return D;
            },
            { Kind<TXDVScheduleItem>() }, [](TXDesignItem* I) { return I->GetByteProp(200) == 200; },
            Kind<TXDMonthItem>() },
        { "background",
            [] {
                // One gradient stop and an image width of 300 let Took see that the gradient and
                // the picture were carried, not only the plain values.
                auto* D = New<TXDDefaultBg>();
                D->SetImagePosition(ipCenter);
                D->SetBgColor(0x112233);
                D->BgGradient()->Stops()->Add()->SetColor(0x445566);
                D->Image()->SetWidth(300);
                return D;
            },
            { Kind<TXDBorderItem>(), Kind<TXDMonthItem>() },
            [](TXDesignItem* I) {
                auto* B = DynamicCast<TXDBorderItem>(I);
                return B->ImagePosition() == ipCenter && B->BgColor() == 0x112233 &&
                    B->BgGradient()->Stops()->Count() == 1 && B->Image()->Width() == 300;
            },
            Kind<TXDTextItem>() },
        { "image, then its background, then the auto size",
            [] {
                auto* D = New<TXDDefaultImage>();
                D->SetVisible(false);
                D->SetImageStyle(isBlendRaised);
                D->SetTransparentColor(0x00FF00);
                D->SetAlpha(100);
                D->SetBlendContrast(30);
                D->SetCopyright(u"\u00A9 Ann");
                D->SetBgColor(0x010203);
                D->Image()->SetWidth(300);
                D->Image()->SetHeight(200);
                return D;
            },
            { [](TXPageObject* P) -> TXDesignItem* {
                // The served image item is made auto-sized, and Took then expects the default's
                // 300 by 200 picture size as the item's own width and height.
                return AddItem<TXDImageItem>(P, [](TXDImageItem* I) { I->SetAutoSize(true); });
            } },
            [](TXDesignItem* I) {
                auto* Im = DynamicCast<TXDImageItem>(I);
                return !Im->Visible() && Im->ImageStyle() == isBlendRaised && Im->TransparentColor() == 0x00FF00 &&
                    Im->Alpha() == 100 && Im->BlendContrast() == 30 && Im->Copyright() == u"\u00A9 Ann" &&
                    Im->BgColor() == 0x010203 && Im->Width() == 300 && Im->Height() == 200;
            },
            Kind<TXDBorderItem>() },
        { "live image",
            [] {
                auto* D = New<TXDDefaultLiveImage>();
                D->Hit()->SetHit(xhtWeb);
                D->SetAlpha(90);
                return D;
            },
            { Kind<TXDLiveImageItem>() },
            [](TXDesignItem* I) {
                // Both the hit kind and the alpha must arrive; a plain image item, though related,
                // must come through unchanged.
                return DynamicCast<TXDLiveImageItem>(I)->Hit()->Hit() == xhtWeb && I->Alpha() == 90;
            },
            Kind<TXDImageItem>() },
        { "border colour",
            [] {
                auto* D = New<TXDDefaultBorderColor>();
                D->SetBorderColor(0x445566);
                // Add with no colour set still gives the stop count of 1 that Took looks for.
                D->BorderGradient()->Stops()->Add();
                return D;
            },
            { Kind<TXDShapeItem>(), Kind<TXDVScheduleItem>() },
            [](TXDesignItem* I) {
                auto* B = DynamicCast<TXDBorderItem>(I);
                return B->BorderColor() == 0x445566 && B->BorderGradient()->Stops()->Count() == 1;
            },
            Kind<TXDTextItem>() },
        { "month colours, then the border colour",
            [] {
                auto* D = New<TXDDefaultMonthColor>();
                D->CalendarColors()->SetColorByIndex(cciToday, 0x0000FF);
                D->SetBorderColor(0x0A0B0C);
                return D;
            },
            { Kind<TXDMonthItem>(), Kind<TXDVScheduleItem>() },
            [](TXDesignItem* I) {
                // Both served kinds are read as week/month items, so the schedule item takes the
                // month colours as well.
                auto* M = DynamicCast<TXDWeekMonthItem>(I);
                return M->CalendarColors()->TodayColor() == 0x0000FF && M->BorderColor() == 0x0A0B0C;
            },
            Kind<TXDBorderItem>() },
        { "border style",
            [] {
                auto* D = New<TXDDefaultBorderStyle>();
                D->SetBorderStyle(bsRaised);
                D->SetBorderWidth(7);
                return D;
            },
            { Kind<TXDBorderItem>(), Kind<TXDRichTextItem>() },
            [](TXDesignItem* I) {
                // The rich text item is read as a border item here, so it takes the border style
                // and width too.
                auto* B = DynamicCast<TXDBorderItem>(I);
                return B->BorderStyle() == bsRaised && B->BorderWidth() == 7;
            },
            Kind<TXDTextItem>() },
        { "month style into a month item",
            [] {
                auto* D = New<TXDDefaultMonthStyle>();
                D->SetFont(SerifBold().get());
                D->SetDayShadow(3);
                D->SetDaySpace(9);
                D->SetBorderStyle(bsLowered);
                return D;
            },
            { Kind<TXDMonthItem>() },
            [](TXDesignItem* I) {
                // Day shadow and day space arrive as integer properties 150 and 203 with the
                // values 3 and 9.
                return HasSerifFace(I) && I->GetIntProp(150) == 3 && I->GetIntProp(203) == 9 &&
                    DynamicCast<TXDBorderItem>(I)->BorderStyle() == bsLowered;
            },
            Kind<TXDTextItem>() },
        { "month style into a schedule item: no day spacing",
            [] {
                // Font and day shadow arrive in the schedule item, while 203 stays 0. Filled back
                // from that item, the default gives the new schedule item no day shadow, so Took
                // fails on it and the case expects that.
                auto* D = New<TXDDefaultMonthStyle>();
                D->SetFont(SerifBold().get());
                D->SetDayShadow(3);
                D->SetDaySpace(9);
                return D;
            },
            { Kind<TXDVScheduleItem>() },
            [](TXDesignItem* I) { return HasSerifFace(I) && I->GetIntProp(150) == 3 && I->GetIntProp(203) == 0; },
            Kind<TXDBorderItem>(), false },
        { "font style",
            [] {
                auto* D = New<TXDDefaultFontStyle>();
                D->SetFont(SerifBold().get());
                return D;
            },
            { Kind<TXDTextItem>(), Kind<TXDMonthTextItem>(), Kind<TXDMonthItem>(), Kind<TXDVScheduleItem>() },
            HasSerifFace, Kind<TXDImageItem>() },
        { "blend contrast",
            [] {
                // The image item also has a BlendContrast, yet it is the unserved kind here and
                // must stay as it was.
                auto* D = New<TXDDefaultBlendContrast>();
                D->SetBlendContrast(40);
                return D;
            },
            { Kind<TXDTextItem>(), Kind<TXDMonthTextItem>() },
            [](TXDesignItem* I) { return I->GetByteProp(100) == 40; }, Kind<TXDImageItem>() },
    };
    // Each case gets its own fresh page, so items from earlier cases never mix with its own.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The default is owned here and never added to the page.
        TOwnedPtr<TXDDefaultItem> Default(C.Make());
        auto Page = NewPage(3000, 3000);
        for (const auto& Make : C.Served) {
            TXDesignItem* Item = Make(Page.get());
            EXPECT_FALSE(C.Took(Item));
            Item->Assign(Default.get());
            EXPECT_TRUE(C.Took(Item));

            // Filled from that item, a fresh default writes the same values.
            TOwnedPtr<TXDDefaultItem> Filled(
                Construct(static_cast<TXDDefaultItem*>(Default->ClassType()->NewInstance())));
            Filled->Assign(Item);
            // A new item of the same kind that Default never touched, so only Filled can give it
            // the values.
            TXDesignItem* Again = Make(Page.get());
            Again->Assign(Filled.get());
            EXPECT_EQ(C.Took(Again), C.Refills);
        }
        TXDesignItem* Other = C.Other(Page.get());
        const String Before = TextOf(Other);
        // The stored text before and after must match, so a change to any property of an unserved
        // kind fails, not only to the ones Took reads.
        Other->Assign(Default.get());
        EXPECT_EQ(TextOf(Other), Before);
        // Nor is a default filled from an item it does not serve.
        EXPECT_THROW(Default->Assign(Other), Exception);

        // A copy of the default, and its stored text, keep every value.
        TOwnedPtr<TXDDefaultItem> Copy(Construct(static_cast<TXDDefaultItem*>(Default->ClassType()->NewInstance())));
        // The copy is compared by stored text, which also covers values that Took never reads.
        Copy->Assign(Default.get());
        EXPECT_EQ(TextOf(Copy.get()), TextOf(Default.get()));
    }
}

TEST(DesignDefaults, FreshLookDefaults)
{
    // Each default below is made and checked with no setter called on it.
    TOwnedPtr<TXDDefaultImage> Image(New<TXDDefaultImage>());
    EXPECT_EQ(Image->ImagePosition(), ipDefault);
    EXPECT_EQ(Image->BgColor(), 0);
    EXPECT_TRUE(Image->Visible());
    EXPECT_EQ(Image->ImageStyle(), isFlat);
    EXPECT_EQ(Image->TransparentColor(), clNone);
    EXPECT_EQ(Image->Alpha(), 255);
    EXPECT_EQ(Image->BlendContrast(), 0);
    EXPECT_TRUE(Image->Copyright().empty());
    TOwnedPtr<TXDDefaultLiveImage> Live(New<TXDDefaultLiveImage>());
    EXPECT_EQ(Live->Hit()->Hit(), xhtNone);
    TOwnedPtr<TXDDefaultMonthColor> Month(New<TXDDefaultMonthColor>());
    EXPECT_EQ(Month->BorderColor(), 0);
    // Every calendar colour index, 0 to cciCount - 1, starts at clNone.
    for (Integer I = 0; I < cciCount; ++I)
        EXPECT_EQ(Month->CalendarColors()->ColorByIndex(I), clNone);
    TOwnedPtr<TXDDefaultMonthStyle> Style(New<TXDDefaultMonthStyle>());
    EXPECT_EQ(Style->BorderStyle(), bsFlat);
    EXPECT_EQ(Style->BorderWidth(), 0);
    // Each temporary owner frees its default at the end of the statement.
    EXPECT_EQ(TOwnedPtr<TXDDefaultNotesAlpha>(New<TXDDefaultNotesAlpha>())->NotesAlpha(), 255);
    EXPECT_EQ(TOwnedPtr<TXDDefaultBlendContrast>(New<TXDDefaultBlendContrast>())->BlendContrast(), 0);
    // Every look default is found by its class name, as stored objects are.
    for (const char16_t* Name : { u"TXDDefaultBg", u"TXDDefaultImage", u"TXDDefaultLiveImage", u"TXDDefaultBorderColor",
             u"TXDDefaultMonthColor", u"TXDDefaultBorderStyle", u"TXDDefaultMonthStyle", u"TXDDefaultFontStyle",
             u"TXDDefaultNotesAlpha", u"TXDDefaultBlendContrast" })
        EXPECT_NE(GetClass(Name), nullptr);
}

}
