// The skin data module and its compose methods, the share bar and the
// wizard window's command bar composed from the skin's "Main" method.
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/core/XCore.ScreenMetrics.h"
#include "framework/graphics/XSpark.Skin.h"
#include "framework/graphics/XSpark.VCL.Skins.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "platform/rtl/testing/LayoutCheck.h"
#include "platform/rtl/testing/Testing.h"
#include "sorvane/wizard/XDR.Dlgs.Disk.h"
#include "sorvane/wizard/XDR.Dlgs.KXR.h"
#include "sorvane/wizard/XDR.Frames.KXRShare.h"
#include "sorvane/engine/XDR.Ini.h"
#include "sorvane/XDR.Module.KXR.h"
#include "sorvane/wizard/XDR.Skin.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ComCtrls.ToolBar.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/ShellExecute.h"

using namespace FormsTests;

namespace {

// The share bar as the program registers it.
TXComposeMethod ShareBarMethod()
{
    // Each time the method runs, it gives the composer one frame factory for the share bar class.
    return NewComposeMethod([](IXComposer* Composer) {
        IPtr<IXComposableControlFactory> Bar(New<TXComposableFrame>(TXKXRShareFrm::StaticClass()));
        Composer->Add(Bar.Get());
    });
}

// Window, Engine and SkinData are left for TearDown to free when a test does not free them itself.
class ShareBar : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        Settings.reset(New<TXKXRIni>(static_cast<TComponent*>(nullptr)));
        Settings->SetDefaults();
    }
    void TearDown() override
    {
        // Order matters: the window is freed before the engine it was given, and the engine, which
        // holds the skin, before the skin data.
        FreeAndNil(Window);
        Engine.reset();
        FreeAndNil(SkinData);
        ::Screen->SetPixelsPerInch(96);
        TSkinnedFixture::TearDown();
        // Fonts are set up again once the screen is back at 96 DPI.
        InitSharedFonts();
    }
    // A window on an engine whose skin is Skin.
    TXKXRFrm* NewWindow(IPtr<IInterface> Skin)
    {
        // The old window is freed before Engine.reset replaces the engine it was given.
        FreeAndNil(Window);
        Engine.reset(CreateKXREngine(Settings.get(), std::move(Skin)));
        Window = New<TXKXRFrm>(nullptr);
        // Setting the engine is what composes the skin's method into the window, as the tests
        // below count.
        Window->SetEngine(Engine.get());
        return Window;
    }
    TXKXRShareFrm* ComposedBar() const
    {
        TXPanel* Panel = Window->ComposerPanel();
        // Anything other than exactly one control that is a share bar gives null.
        return Panel->ControlCount() == 1 ? DynamicCast<TXKXRShareFrm>(Panel->Controls(0)) : nullptr;
    }
    TOwnedPtr<TXKXRIni> Settings;
    TOwnedPtr<TXKXREngine> Engine;
    TXCustomDRSkinData* SkinData = nullptr;
    TXKXRFrm* Window = nullptr;
};

}

TEST_F(ShareBar, TheSkinDataModuleListsItsBoxesAndAnswersThemByInterface)
{
    SkinData = New<TXCyanKXRSkinData>(nullptr);
    IPtr<IXDRSkin> Skin = Supports<IXDRSkin>(SkinData);
    ASSERT_TRUE(Skin);
    const struct {
        const char16_t* Box;
        TXImageCollection* Images;
        const char16_t* Picture;
    } Boxes[] = {
        { u"ImagesBox", Skin->GetImages(), u"tile" },
        { u"SmallExtImagesBox", Skin->GetSmallExtImages(), u".jpg" },
        { u"LargeExtImagesBox", Skin->GetLargeExtImages(), u".png" },
    };
    for (const auto& B : Boxes) {
        // Each box is looked up by its registered name; it must be owned by SkinData and hold the
        // same collection the interface returns.
        TXImagesBox* Listed = SkinImagesBox(B.Box);
        EXPECT_EQ(Listed->Owner(), SkinData) << Testing::U8(B.Box);
        EXPECT_EQ(Listed->Images(), B.Images);
        EXPECT_NE(B.Images->FindByName(B.Picture), nullptr) << Testing::U8(B.Picture);
    }
    EXPECT_EQ(Skin->GetComposeMethods(), SkinData->ComposeMethods());
    // A skin starts with no compose methods registered.
    EXPECT_EQ(Skin->GetComposeMethods()->Count(), 0);
    EXPECT_EQ(static_cast<TXImageItem*>(Skin->GetImages()->FindByName(u"top"))->ImageData()->Width(), 320);

    // A second skin takes the names over; once it is gone, nothing of it
    // stays listed.
    auto* Bare = New<TXCustomDRSkinData>(nullptr);
    // Creating Bare registers its boxes under the same names, so the lookup now gives Bare's empty
    // box.
    EXPECT_EQ(SkinImagesBox(u"ImagesBox"), Bare->ImagesBox());
    EXPECT_EQ(Bare->ImagesBox()->Images()->Count(), 0);
    Bare->Free();
    // Freeing Bare drops its names, and the lookup falls back to the default box, not to the first
    // skin's.
    EXPECT_EQ(SkinImagesBox(u"ImagesBox"), DefaultImagesBox());
}

TEST_F(ShareBar, TheWindowComposesTheSkinsMainMethodIntoTheCommandBar)
{
    SkinData = New<TXCyanKXRSkinData>(nullptr);
    IPtr<IInterface> Skin(static_cast<IXDRSkin*>(SkinData));
    // Plain implements IInterface but not IXDRSkin.
    TOwnedPtr<TInterfacedPersistent> Plain(New<TInterfacedPersistent>());
    const struct {
        const char16_t* Registered; // null: none
        IPtr<IInterface> Skin;
        bool Composed;
    } Cases[] = {
        { u"Main", Skin, true }, { u"main", Skin, false }, // the name is exact
        { nullptr, Skin, false }, { u"Main", IPtr<IInterface>(), false }, // no skin
        { u"Main", IPtr<IInterface>(static_cast<IInterface*>(Plain.get())), false }, // not a recovery skin
    };
    for (const auto& C : Cases) {
        // The methods are cleared in every case, so a registration from an earlier case cannot
        // compose.
        SkinData->ComposeMethods()->Clear();
        if (C.Registered)
            SkinData->ComposeMethods()->SetValue(C.Registered, ShareBarMethod());
        NewWindow(C.Skin);
        EXPECT_EQ(Window->ComposerPanel()->ControlCount(), C.Composed ? 1 : 0) << Testing::U8(C.Registered);
        EXPECT_EQ(ComposedBar() != nullptr, C.Composed);
    }
    // Given the engine again, the window composes the bar once.
    SkinData->ComposeMethods()->SetValue(u"Main", ShareBarMethod());
    NewWindow(Skin);
    // Setting the same engine a second time must not add a second bar.
    Window->SetEngine(Engine.get());
    ASSERT_NE(ComposedBar(), nullptr);
    EXPECT_EQ(Window->ComposerPanel()->ControlCount(), 1);
    EXPECT_EQ(ComposedBar()->Owner(), nullptr);
    EXPECT_EQ(ComposedBar()->Top(), 0); // top-aligned in the panel
    EXPECT_EQ(ComposedBar()->Width(), Window->ComposerPanel()->ClientWidth());
}

TEST_F(ShareBar, EachActionOpensItsPageOnTheMakersSite)
{
    Testing::TTempFolder Bin, Work;
    // A recorder stands in for xdg-open, in a folder placed first on PATH, so executing an action
    // records the arguments the program was started with.
    Testing::TRecorder Opener(Bin / "xdg-open", Work / "record");
    Testing::TScopedEnv Path("PATH", Bin.Path().string() + ":" + std::getenv("PATH"));
    auto* Bar = New<TXKXRShareFrm>(Form);
    Bar->SetParent(Form);
    const struct {
        TAction* Action;
        const char16_t* Caption;
        Integer Image;
        const char* Page;
    } Actions[] = {
        { Bar->actShareFacebook(), u"Share on FaceBook", 0, "share-kxr-fb" },
        { Bar->actShareGooglePlus(), u"Share on Google+", 1, "share-kxr-gplus" },
        { Bar->actShareTwitter(), u"Tweet on Twitter!", 2, "share-kxr-twitt" },
        { Bar->actSharePinterest(), u"Pin to Pinterest!", 3, "share-kxr-pinto" },
    };
    std::vector<Testing::TRecorder::TArgs> Expected;
    ASSERT_EQ(Bar->ToolBar()->ButtonCount(), 4);
    for (Integer I = 0; I < 4; ++I) {
        const auto& A = Actions[I];
        EXPECT_EQ(A.Action->Caption(), A.Caption);
        EXPECT_EQ(A.Action->Hint(), A.Caption);
        EXPECT_EQ(A.Action->ImageIndex(), A.Image);
        EXPECT_EQ(Bar->ToolBar()->Buttons(I)->Action(), A.Action);
        A.Action->Execute();
        ::WaitForStartedPrograms();
        // The one expected argument is the site root followed by the action's page name.
        Expected.push_back({ "https://www.quorvale.example/" + std::string(A.Page) });
    }
    EXPECT_EQ(Opener.Runs(), Expected);
    // A click on a button is its action.
    Bar->ToolBar()->Buttons(2)->Click();
    ::WaitForStartedPrograms();
    // The click adds a fifth run, the same as executing the third action.
    EXPECT_EQ(Opener.Runs().size(), 5u);
    EXPECT_EQ(Opener.Runs().back(), Expected[2]);
}

TEST_F(ShareBar, PicturesButtonsAndPaddingFollowTheScreensDpi)
{
    // Each 144 DPI value is the 96 DPI one times 1.5, rounded half up: 23 gives 34.5, hence 35,
    // and 29 gives 43.5, hence 44.
    const struct {
        Integer Dpi, Picture, ButtonWidth, ButtonHeight, Height, Padding;
    } Cases[] = { { 96, 23, 28, 29, 37, 1 }, { 144, 35, 42, 44, 56, 2 } };
    for (const auto& C : Cases) {
        // Both the scoped DPI and the screen's pixels per inch are set; the latter goes back to 96
        // at the end of each case.
        TScopedDpi Scoped(C.Dpi);
        ::Screen->SetPixelsPerInch(C.Dpi);
        auto* Bar = New<TXKXRShareFrm>(Form);
        for (TImageList* List : { Bar->Images(), Bar->HotImages() }) {
            EXPECT_EQ(List->Count(), 4) << C.Dpi;
            EXPECT_EQ(List->Width(), C.Picture) << C.Dpi;
            EXPECT_EQ(List->Height(), C.Picture) << C.Dpi;
            // Each picture drawn: the tile's middle is opaque.
            TOwnedPtr<TBitmap> Cell(MakeOwned<TBitmap>());
            ASSERT_TRUE(List->GetBitmap(0, Cell.get()));
            ASSERT_EQ(Cell->PixelFormat(), pf32bit);
            // In a 32-bit pixel the fourth byte is alpha. This reads the pixel a quarter of the
            // way across the middle row: at 96 DPI, byte 23 of row 11.
            EXPECT_GT(Cell->ScanLine(C.Picture / 2)[(C.Picture / 4) * 4 + 3], 200) << C.Dpi;
            EXPECT_EQ(Cell->ScanLine(0)[3], 0) << C.Dpi; // the corner stays clear
        }
        EXPECT_NE(Bar->Images()->Count(), 0);
        EXPECT_EQ(Bar->ToolBar()->ButtonWidth(), C.ButtonWidth);
        EXPECT_EQ(Bar->ToolBar()->ButtonHeight(), C.ButtonHeight);
        EXPECT_EQ(Bar->Height(), C.Height);
        EXPECT_EQ(Bar->PaddingTop(), C.Padding);
        Bar->SetParent(Form);
        Bar->SetAlign(alTop);
        // Once aligned to the top of the form, the tool bar sits the padding's height below the
        // bar's top.
        EXPECT_EQ(Bar->ToolBar()->Top(), C.Padding);
        Bar->Free();
        ::Screen->SetPixelsPerInch(96);
    }
}

TEST_F(ShareBar, Gallery)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        // Freed in the same order the teardown uses.
        FreeAndNil(Window);
        Engine.reset(); // it holds the skin
        FreeAndNil(SkinData);
        SkinData = New<TXCyanKXRSkinData>(nullptr);
        // Registered before the window is created, because setting the engine is when composing
        // happens.
        SkinData->ComposeMethods()->SetValue(MainComposeMethod, ShareBarMethod());
        NewWindow(IPtr<IInterface>(static_cast<IXDRSkin*>(SkinData)));
        Window->LoadBandImages();
        Window->TopPanel()->SetPageCaption(u"Welcome");
        // As the welcome page shows the command bar: the mode choice beside
        // the share bar.
        Window->ModeComboBox()->SetVisible(true);
        Window->NextBtn()->SetVisible(true);
        Window->CancelBtn()->SetVisible(true);
        Window->Show();
        Pump();
        ASSERT_NE(ComposedBar(), nullptr);
        // The picture and the layout check use a name that carries this DPI.
        SavePicture(Window->Handle(), "wizard-window-share-" + std::to_string(Dpi) + ".png");
        Testing::ExpectSoundLayout(Window, "wizard-window-share-" + std::to_string(Dpi));
        // Under the pointer a button shows its hot picture.
        TToolButton* Button = ComposedBar()->ToolBar()->Buttons(1);
        // The pointer moves to the centre of button 1 in screen coordinates; the pump lets the
        // move arrive before the second picture is saved.
        const TPoint P = Button->ClientToScreen({ Button->Width() / 2, Button->Height() / 2 });
        PostInput(TInputEvent::Move({ P.X, P.Y }));
        Pump();
        SavePicture(Window->Handle(), "wizard-window-share-hot-" + std::to_string(Dpi) + ".png");
        // The window is freed and its messages pumped before the DPI goes back to 96.
        FreeAndNil(Window);
        Pump();
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
    }
}

TEST_F(ShareBar, TheDiskPageComposesTheSkinsDiskMethodIntoItsPanel)
{
    SkinData = New<TXCyanKXRSkinData>(nullptr);
    IPtr<IInterface> Skin(static_cast<IXDRSkin*>(SkinData));
    const struct {
        const char16_t* Registered; // null: none
        bool Composed;
    } Cases[] = { { u"Disk", true }, { u"Main", false }, { nullptr, false } };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Registered ? Testing::U8(C.Registered) : "none");
        SkinData->ComposeMethods()->Clear();
        if (C.Registered)
            SkinData->ComposeMethods()->SetValue(C.Registered, ShareBarMethod());
        // The engine is recreated in each case, so the page is built after that case's
        // registration. Only "Disk" composes on this page; "Main" does not.
        Engine.reset(CreateKXREngine(Settings.get(), Skin));
        auto* Page = NewDRFrame<TXDRDiskFrm>(nullptr, Engine.get());
        TXPanel* Panel = Page->ComposablePanel();
        ASSERT_EQ(Panel->ControlCount(), C.Composed ? 1 : 0);
        if (C.Composed) {
            EXPECT_NE(DynamicCast<TXKXRShareFrm>(Panel->Controls(0)), nullptr);
        }
        Page->Free();
    }
}

TEST_F(ShareBar, OnlyTheWindowsSkinLeavesTheWindowWithoutADropShadow)
{
    NewWindow(IPtr<IInterface>());
    XSpark::VCL::Skins::TXSkin* Current = QVSkinEngine()->CurrentSkin();
    ASSERT_NE(Current, nullptr);
    const String Kept = Current->SkinName();
    const struct {
        const char16_t* Skin;
        bool Shadow;
    } Cases[] = { { u"Windows", false }, { u"Cyan", true }, { u"windows", true } };
    // Only the exact name "Windows" clears CS_DROPSHADOW; "windows" in lower case keeps the
    // shadow.
    for (const auto& C : Cases) {
        Current->SetSkinName(C.Skin);
        // CreateParams is called directly on zeroed parameters, and only the window class style is
        // checked.
        TCreateParams Params {};
        Window->CreateParams(Params);
        EXPECT_EQ((Params.WindowClass.style & CS_DROPSHADOW) != 0, C.Shadow) << Testing::U8(C.Skin);
    }
    // Restores the skin name the test started with.
    Current->SetSkinName(Kept);
}
