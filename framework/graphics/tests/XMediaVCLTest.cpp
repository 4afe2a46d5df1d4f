// The recovery program's small routines: resampling, texts, the system
// query, the radio button's drawn state and image lists from collections.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "framework/core/XCore.DateTime.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/graphics/XMedia.Converters.h"
#include "framework/graphics/XMedia.VCL.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"

using namespace ControlTests;

namespace {

// Columns of the given colours, 8 rows high.
TOwnedPtr<TBitmap> Columns(std::initializer_list<TColor> Colors)
{
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetPixelFormat(pf32bit);
    Bmp->SetSize(Integer(Colors.size()), 8);
    Integer X = 0;
    for (TColor C : Colors) {
        Bmp->FillRect(Rect(X, 0, X + 1, 8), C);
        ++X;
    }
    return Bmp;
}

bool IsOneOf(TColor C, std::initializer_list<TColor> Colors)
{
    return std::find(Colors.begin(), Colors.end(), C) != Colors.end();
}

class RecoveryRoutines : public TFormFixture { };

}

TEST_F(RecoveryRoutines, EdgeCases)
{
    auto* Radio = New<TXRadioButton>(Form);
    Radio->SetParent(Form);
    Radio->SetBounds(10, 10, 120, 20);
    Radio->SetCaption(u"Recover files");
    Radio->SetChecked(true);
    Form->Show();
    Pump();
    // The hook is built on the same radio button, so each DrawState check below reads the button's
    // current checked, enabled, pointer and pressed state rather than a copy taken here.
    TOwnedPtr<TXRadioButtonStyleHook> Hook(New<TXRadioButtonStyleHook>(static_cast<TWinControl*>(Radio)));
    // Form coordinates inside the radio button's bounds of 10..130 by 10..30, so every Move and
    // Press below lands on the button.
    const TPoint OnRadio { 15, 20 };

    // Each case pairs a name with a predicate, and a failing case is reported under its name. The
    // radio cases share Radio and Hook, so each one starts from the state the previous case left
    // behind.
    struct TCase {
        const char* Name;
        std::function<bool()> Holds;
    };
    const TCase Cases[] = {
        { "a 3-pixel-wide source is stretched to the nearest pixel",
            [] {
                // A 3-to-9 widening is a factor of 3, so source column 0 covers target x 0..2,
                // column 1 covers x 3..5 and column 2 covers x 6..8. The checks at x 2, 4 and 8
                // expect the exact source colours there and no blending.
                TOwnedPtr<TBitmap> Source = Columns({ clRed, clLime, clBlue }), Target(MakeOwned<TBitmap>());
                ResampleBitmap32(Source.get(), Target.get(), 9, 8, XLanczosKernel());
                return Target->Width() == 9 && Target->PixelFormat() == pf32bit && Target->Pixel(2, 4) == clRed &&
                    Target->Pixel(4, 4) == clLime && Target->Pixel(8, 4) == clBlue;
            } },
        { "a 4-pixel-wide source is resampled (edges blend)",
            [] {
                TOwnedPtr<TBitmap> Source = Columns({ clRed, clLime, clBlue, clWhite }), Target(MakeOwned<TBitmap>());
                // Also a factor of 3 (4 to 12), but with a 4-pixel-wide source the test expects x
                // 3, at the red/lime border, to be none of the four source colours, meaning it is
                // blended.
                ResampleBitmap32(Source.get(), Target.get(), 12, 8, XLanczosKernel());
                return Target->Width() == 12 && !IsOneOf(Target->Pixel(3, 4), { clRed, clLime, clBlue, clWhite });
            } },
        { "a target 3 pixels high is stretched too",
            [] {
                TOwnedPtr<TBitmap> Source = Columns({ clRed, clLime, clBlue, clWhite }), Target(MakeOwned<TBitmap>());
                // The width doubles from 4 to 8, so x 2 falls in source column 1 (lime). Only the
                // height shrinks from 8 to 3, and the case still expects a pure lime pixel at (2,
                // 1).
                ResampleBitmap32(Source.get(), Target.get(), 8, 3, XLanczosKernel());
                return Target->Height() == 3 && Target->Pixel(2, 1) == clLime;
            } },
        { "ISO text of the year 999 keeps three digits",
            [] {
                // Year 999 must print as 999, not zero-padded to four digits. The second check
                // shows that milliseconds (800) are left out of the text.
                return TXDateTimeRec::Create(EncodeDateTime(999, 3, 4, 5, 6, 7, 0)).ToISOText() ==
                    u"999-03-04T05:06:07" &&
                    TXDateTimeRec::Create(EncodeDateTime(2017, 3, 4, 5, 6, 7, 800)).ToISOText() ==
                    u"2017-03-04T05:06:07";
            } },
        { "equal date-times",
            [] {
                // In a TDateTime one day is 1.0, so 1.0 / 86400 is one second, and a one-second
                // difference is enough to make Equals false.
                const TDateTime T = EncodeDateTime(2017, 3, 4, 5, 6, 7, 0);
                return TXDateTimeRec::Create(T).Equals(TXDateTimeRec::Create(T)) &&
                    !TXDateTimeRec::Create(T).Equals(TXDateTimeRec::Create(T + 1.0 / 86400));
            } },
        { "filter entries join with a bar",
            [] {
                // As the expected join shows, each entry reads "name (pattern)|pattern".
                // JoinFilterItems puts a bar between entries, returns a single entry unchanged and
                // gives an empty string for no entries.
                const String Text = MakeDialogFilter(u"Text files", u"*.txt"), All = MakeDialogFilter(u"All", u"*.*");
                return JoinFilterItems({ Text, All }) == u"Text files (*.txt)|*.txt|All (*.*)|*.*" &&
                    JoinFilterItems({ Text }) == Text && JoinFilterItems({}).empty();
            } },
        { "never the system's own folder dialog", [] { return !IsWindowsVistaOrLater(); } },
        { "radio button: checked, normal", [&] { return Hook->DrawState() == 12; } },
        { "radio button: checked, under the pointer",
            [&] {
                // The pointer stays over the radio button after this case, so the press cases that
                // follow also run with the button under the pointer.
                Move(OnRadio);
                return Hook->DrawState() == 13;
            } },
        { "radio button: checked and pressed",
            [&] {
                // Code 14 is read while the button is held. Releasing it on a checked button must
                // leave it checked.
                Press(OnRadio, true);
                const bool Pressed = Hook->DrawState() == 14;
                Press(OnRadio, false);
                return Pressed && Radio->Checked();
            } },
        { "radio button: unchecked, pressed",
            [&] {
                // Unchecking first makes the held state read 10. The release then checks the
                // button, which is why Checked is expected to be true afterwards.
                Radio->SetChecked(false);
                Press(OnRadio, true);
                const bool Pressed = Hook->DrawState() == 10;
                Press(OnRadio, false);
                return Pressed && Radio->Checked();
            } },
        { "radio button: disabled and checked",
            [&] {
                // The button is checked at this point because the previous release checked it, so
                // 15 is the disabled-and-checked code. It is re-enabled so the control is left
                // enabled.
                Radio->SetEnabled(false);
                const bool Disabled = Hook->DrawState() == 15;
                Radio->SetEnabled(true);
                return Disabled;
            } },
        { "text width grows with the text",
            [&] {
                // An empty text measures 0, and a longer run of the same glyph must measure wider.
                return MeasureTextWidth(u"", Form->Font()) == 0 &&
                    MeasureTextWidth(u"WW", Form->Font()) > MeasureTextWidth(u"W", Form->Font());
            } },
    };
    // Every case runs even after an earlier one fails, because EXPECT_TRUE does not stop the test.
    for (const TCase& C : Cases)
        EXPECT_TRUE(C.Holds()) << C.Name;
}

TEST_F(RecoveryRoutines, ImageListsFromCollectionsKeepTheCollectionsIndexes)
{
    // The collection has no owner and is freed by the TOwnedPtr at the end of the test.
    TOwnedPtr<TXImageCollection> Pictures(New<TXImageCollection>(static_cast<TPersistent*>(nullptr)));
    // This adds two 40×20 items, red at index 0 and blue at index 1. Each picture is written into
    // its item's ImageData through the graphic converter.
    for (TColor C : { clRed, clBlue }) {
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        Bmp->SetSize(40, 20);
        Bmp->Fill(C);
        auto* Item = static_cast<TXImageItem*>(Pictures->Add());
        IPtr<IXObjectConverter<TXImageObject*>> Store(New<TXGraphicToImageObjectConverter>(Bmp.get()));
        Store->Convert(Item->ImageData());
    }
    // An item without a picture keeps its place with the background alone.
    Pictures->Add();
    // The list starts at 5×5 with one image already in it. The count of 3 checked below shows that
    // the conversion replaces the old content instead of appending to it.
    auto* List = New<TImageList>(Form);
    List->SetSize(5, 5);
    TOwnedPtr<TBitmap> Old(MakeOwned<TBitmap>());
    Old->SetSize(5, 5);
    List->Add(Old.get(), nullptr);
    // The arguments are the source collection, the white background colour and the 22×16 cell size
    // that the list takes on.
    IPtr<IXObjectConverter<TCustomImageList*>> Convert(
        New<TXImageCollectionToImageListConverter>(Pictures.get(), TColor(clWhite), 22, 16));
    Convert->Convert(List);
    ASSERT_EQ(List->Count(), 3);
    EXPECT_EQ(List->Width(), 22);
    EXPECT_EQ(List->Height(), 16);
    // Index 2 is the item with no picture, so its cell shows only the white background.
    const TColor Expected[] = { clRed, clBlue, clWhite };
    for (Integer I = 0; I < 3; ++I) {
        TOwnedPtr<TBitmap> Got(MakeOwned<TBitmap>());
        ASSERT_TRUE(List->GetBitmap(I, Got.get()));
        // Stretched over the whole cell, not fitted.
        EXPECT_EQ(Got->Pixel(0, 0) & 0xFFFFFF, ColorToRGB(Expected[I])) << I;
        // (21, 15) is the last pixel of a 22×16 cell. Both corners showing the item's colour mean
        // the 40×20 picture covers the whole cell. The top byte is masked off before comparing
        // with the ColorToRGB value.
        EXPECT_EQ(Got->Pixel(21, 15) & 0xFFFFFF, ColorToRGB(Expected[I])) << I;
    }
}

TEST_F(RecoveryRoutines, AddImageKeepsAnItemOnlyForAPicture)
{
    TOwnedPtr<TXImageCollection> Pictures(New<TXImageCollection>(static_cast<TPersistent*>(nullptr)));
    TOwnedPtr<TBitmap> Red(MakeOwned<TBitmap>());
    Red->SetSize(40, 20);
    Red->Fill(clRed);
    // An image object loaded from the same red bitmap serves as a second kind of picture source.
    TOwnedPtr<TXImageObject> Stored(New<TXImageObject>());
    ASSERT_TRUE(Stored->LoadFromObject(Red.get()));
    // A string list is an object that holds no picture, and AddImage is expected to refuse it.
    TOwnedPtr<TStringList> NoPicture(New<TStringList>());
    const struct {
        TObject* Source;
        const char16_t* Name;
        bool Added;
    } Cases[] = {
        { Red.get(), u"red", true },
        { Stored.get(), u"copy", true },
        { NoPicture.get(), u"text", false },
        { nullptr, u"none", false },
    };
    for (const auto& C : Cases) {
        // The count grows by one only when AddImage returns an item. The string list and nullptr
        // sources must leave it unchanged.
        const Integer Before = Pictures->Count();
        TXImageItem* Item = Pictures->AddImage(C.Source, C.Name);
        EXPECT_EQ(Item != nullptr, C.Added) << Testing::U8(C.Name);
        EXPECT_EQ(Pictures->Count(), Before + (C.Added ? 1 : 0));
        if (Item) {
            // An added item carries the given name and keeps the source's 40-pixel width, and
            // FindByName returns that same item.
            EXPECT_EQ(Item->DisplayName(), C.Name);
            EXPECT_EQ(Item->ImageData()->Width(), 40);
            EXPECT_EQ(Pictures->FindByName(C.Name), Item);
        }
    }
}
