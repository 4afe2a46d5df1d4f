// The wizard's page frames: what each shows from the data it is given and
// what it sends back, the view gear's extension pictures, and the gallery
// of every page.
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/core/XCore.Strings.h"
#include "platform/gdi/JpegImage.h"
#include "platform/gdi/PngImage.h"
#include "sorvane/work/XDR.Gears.Work.h"
#include "framework/graphics/XSpark.Skin.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "platform/rtl/testing/LayoutCheck.h"
#include "platform/rtl/testing/Testing.h"
#include "sorvane/carving/XDR.Classes.h"
#include "sorvane/wizard/XDR.Dlgs.Action.h"
#include "sorvane/wizard/XDR.Dlgs.Disk.h"
#include "sorvane/wizard/XDR.Dlgs.FileTypes.h"
#include "sorvane/wizard/XDR.Dlgs.Finish.h"
#include "sorvane/wizard/XDR.Dlgs.ImageFile.h"
#include "sorvane/wizard/XDR.Dlgs.Images.h"
#include "sorvane/wizard/XDR.Dlgs.KXR.h"
#include "sorvane/wizard/XDR.Dlgs.Restoring.h"
#include "sorvane/wizard/XDR.Dlgs.Welcome.h"
#include "sorvane/XDR.Module.KXR.h"
#include "sorvane/wizard/XDR.Skin.h"
#include "sorvane/wizard/XDR.View.VCL.h"
#include "sorvane/carving/XDR.Work.P.h"
#include "platform/win/Drives.h"
#include "platform/win/ShellExecute.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.VCL.Dlgs.About.h"
#include "platform/win/tests/FakeSysfsSupport.h"
#include "platform/win/tests/ModalScript.h"
#include <fstream>

using namespace FormsTests;

namespace {

using TPagesEngineBase = TXDREngineOf<TXKXRDataGear, TXDRVCLViewGear, TXDRWorkerGear>;

// A concrete engine made from the KXR data gear, the VCL view gear and the worker gear, so each
// test can build the wizard's pages against real gears.
class TPagesEngine : public TPagesEngineBase {
    X_CLASS_TEMPLATE(TPagesEngine, TPagesEngineBase, u"TPagesEngine")
};

// What a frame broadcast, by aspect.
struct TSent : TObject {
    // Every selected-action value seen, in order of arrival.
    std::vector<Byte> Actions;
    // Each disk aspect seen as disk name, flag and size in bytes.
    std::vector<std::tuple<String, Byte, Int64>> Disks;
    // Takes every notification a frame sends and records only the two kinds of aspect the tests
    // check; any other aspect is ignored.
    void Seen(IXNotification* N)
    {
        if (auto* A = DynamicCast<TXDRSelectedActionAspect>(N->GetAspect()))
            Actions.push_back(A->Action);
        if (auto* D = DynamicCast<TXDiskAspect>(N->GetAspect()))
            Disks.emplace_back(D->Disk, D->Flag, D->Size);
    }
};

class PageFrames : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        // The skin's picture boxes are added under this owner before the engine is made, and
        // BuildPictures later reads them.
        Pictures = New<TComponent>(nullptr);
        AddRecoverySkinBoxes(Pictures);
        Settings.reset(New<TXKXRIni>(static_cast<TComponent*>(nullptr)));
        Settings->SetDefaults();
        Engine.reset(New<TPagesEngine>());
        // The settings are attached to the data gear before the assemble notification is
        // broadcast, so the broadcast reaches a gear that already has its settings.
        Engine->DataGear->Settings = IPtr<IInterface>(static_cast<IXIni*>(Settings.get()));
        Engine->Broadcast(NewNotification(New<TXAssembleAspect>()).Get());
        BuildPictures();
        // A fixed 640 x 400 form gives every frame the same room.
        Form->SetBounds(0, 0, 640, 400);
    }
    void TearDown() override
    {
        // The frames were made against the engine, so they are freed before the engine is reset.
        for (TControl* F : Frames)
            F->Free();
        Frames.clear();
        Engine.reset();
        Settings.reset();
        FreeAndNil(Pictures);
        ::Screen->SetPixelsPerInch(96);
        TSkinnedFixture::TearDown();
        InitSharedFonts();
    }
    // The engine stores its view gear through a base pointer; the tests know it is the VCL gear.
    TXDRVCLViewGear* Gear() const { return static_cast<TXDRVCLViewGear*>(Engine->ViewGear.get()); }
    void BuildPictures()
    {
        // Small pictures are 22 x 16, which the first test checks on item 0.
        Gear()->BuildSmallExtImages(22, 16);
        // The large size scales with the screen: 72 at 96 dpi, MulDiv(72, 144, 96) = 108 at 144
        // dpi.
        const Integer Thumb = MulDiv(72, ::Screen->PixelsPerInch(), 96);
        Gear()->BuildLargeExtImages(Thumb, Thumb);
    }
    template<class T>
    T* Make()
    {
        // Each frame is parented to the fixture's form and kept in Frames, so TearDown frees it.
        T* F = NewDRFrame<T>(nullptr, Engine.get());
        F->SetParent(Form);
        F->SetAlign(alClient);
        Frames.push_back(F);
        // Every notification the frame sends reaches Sent.Seen, so tests read what the frame
        // broadcast from Sent.
        F->GetObservable()->SubscribeAll(TXNotificationHandler::Of<&TSent::Seen>(&Sent));
        return F;
    }
    static void Tell(TXCustomFrame* Frame, TXCustomAspect* Aspect, bool Update = false)
    {
        // The notification owns the aspect from here, so callers pass a new aspect and keep no
        // reference to it.
        IPtr<IXNotification> N = NewNotification(Aspect);
        // Update sends the notification through the frame's update-data handler; otherwise it goes
        // through init-data, as a page does when it is first shown.
        if (Update)
            Frame->ProcessUpdateDataNotification(N.Get());
        else
            Frame->ProcessInitDataNotification(N.Get());
    }
    TXDRFileItem* AddFile(const String& Name, const String& Extension)
    {
        // Adds to the data gear's found-files collection and returns the new item for the caller
        // to fill.
        auto* File = static_cast<TXDRFileItem*>(Engine->DataGear->FoundFiles()->Add());
        File->Name = Name;
        File->Extension = Extension;
        return File;
    }
    static void Found(TXDRImagesFrm* Page, TXDRFileItem* File)
    {
        // Hands the add-file notification straight to the page's handler, with no broadcast
        // through the engine.
        Page->AddFoundFile(NewNotification(New<TXDRAddFileAspect>(File)).Get());
    }

    TComponent* Pictures = nullptr;
    TOwnedPtr<TXKXRIni> Settings;
    TOwnedPtr<TPagesEngine> Engine;
    std::vector<TControl*> Frames;
    TSent Sent;
};

// The pixels of an image object as a 32-bit bitmap.
TOwnedPtr<TBitmap> PixelsOf(TXImageObject* Image)
{
    // The image object's own graphic may be in any format; drawing it onto a 32-bit bitmap gives
    // pixels that can be compared one by one.
    TOwnedPtr<TGraphic> G(Image->ToGraphic());
    TOwnedPtr<TBitmap> B(New<TBitmap>());
    B->SetPixelFormat(pf32bit);
    B->SetSize(G->Width(), G->Height());
    B->Canvas()->Draw(0, 0, G.get());
    return B;
}

bool SamePixels(TXImageObject* A, TXImageObject* B)
{
    TOwnedPtr<TBitmap> PA = PixelsOf(A), PB = PixelsOf(B);
    // Images of different size count as different before any pixel is read.
    if (PA->Width() != PB->Width() || PA->Height() != PB->Height())
        return false;
    for (Integer Y = 0; Y < PA->Height(); ++Y)
        for (Integer X = 0; X < PA->Width(); ++X)
            if (PA->Pixel(X, Y) != PB->Pixel(X, Y))
                return false;
    return true;
}

TXImageObject* At(TXImageCollection* Images, Integer Index)
{
    // Each item of an image collection wraps one image object; this returns the one at Index.
    return static_cast<TXImageItem*>(Images->Items(Index))->ImageData();
}

// Takes picture Name out of the skin's box BoxName.
void Drop(const String& BoxName, const String& Name)
{
    TXImagesBox* Box = SkinImagesBox(BoxName);
    // A name not in the box leaves the box unchanged.
    if (auto* Item = Box->Images()->FindByName(Name))
        Item->Free();
}

}

// ---- the view gear's extension pictures ----

TEST_F(PageFrames, EveryExtensionHasItsPictureAtItsListIndexInBothSizes)
{
    // Each picture list must match the extension list in length, so an extension's index in the
    // list is also its picture's index in both sizes.
    const Integer Count = Gear()->ExtensionNames()->Count();
    ASSERT_EQ(Count, 76);
    EXPECT_EQ(Gear()->SmallExtImages()->Count(), Count);
    EXPECT_EQ(Gear()->LargeExtImages()->Count(), Count);
    const Integer Jpg = Gear()->ExtensionNames()->IndexOf(u".jpg");
    const Integer Avi = Gear()->ExtensionNames()->IndexOf(u".avi");
    const Integer Mp3 = Gear()->ExtensionNames()->IndexOf(u".mp3");
    for (TXImageCollection* Images : { Gear()->SmallExtImages(), Gear()->LargeExtImages() }) {
        // A badge over the kind's picture: unlike the plain picture and
        // unlike each other.
        EXPECT_FALSE(SamePixels(At(Images, 2), At(Images, Jpg)));
        // Neighbouring extensions must not share a picture.
        EXPECT_FALSE(SamePixels(At(Images, Jpg), At(Images, Jpg + 1)));
        EXPECT_FALSE(SamePixels(At(Images, Avi), At(Images, Mp3)));
    }
    EXPECT_EQ(At(Gear()->SmallExtImages(), 0)->Width(), 22);
    EXPECT_EQ(At(Gear()->SmallExtImages(), 0)->Height(), 16);
    // Only the width of the large picture is checked; at 96 dpi it is the 72 from BuildPictures.
    EXPECT_EQ(At(Gear()->LargeExtImages(), 0)->Width(), 72);
}

TEST_F(PageFrames, ASkinLackingPicturesKeepsEveryIndex)
{
    const Integer Mov = Gear()->ExtensionNames()->IndexOf(u".mov");
    const Integer Avi = Gear()->ExtensionNames()->IndexOf(u".avi");
    const struct {
        const char16_t* Box;
        const char16_t* Name;
        // What .mov then shows: only the kind's picture (the same as a
        // video whose badge is gone too), or only its badge.
        bool OnlyKind;
    } Cases[] = {
        { u"SmallExtImagesBox", u".mov", true },
        { u"LargeExtImagesBox", u".mov", true },
        { u"ImagesBox", u"svideo", false },
        { u"ImagesBox", u"video", false },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(StringToUTF8(String(C.Box) + u" " + C.Name));
        // Each case adds the skin boxes again before dropping one picture, then rebuilds both
        // picture lists from them.
        AddRecoverySkinBoxes(Pictures);
        Drop(C.Box, C.Name);
        BuildPictures();
        // The case decides which list to check: the large-box case and the "video" badge look at
        // the large pictures, and the other two look at the small ones.
        const bool Small = String(C.Box) != u"LargeExtImagesBox" && String(C.Name) != u"video";
        TXImageCollection* Images = Small ? Gear()->SmallExtImages() : Gear()->LargeExtImages();
        // A missing picture still fills its slot, so the count stays 76 and no extension moves to
        // another index.
        ASSERT_EQ(Images->Count(), 76);
        if (C.OnlyKind) {
            // The kind's picture on the background, nothing over it.
            Drop(C.Box, u".avi");
            BuildPictures();
            EXPECT_TRUE(SamePixels(At(Images, Mov), At(Images, Avi)));
        } else {
            // Without the kind's picture the badge stands on the plain
            // background: the cell's top left is the background.
            TOwnedPtr<TBitmap> P = PixelsOf(At(Images, Mov));
            // The mask drops the alpha byte that the 32-bit copy carries, so only the colour is
            // compared.
            EXPECT_EQ(P->Pixel(1, 1) & 0xFFFFFF, ColorToRGB(ExtImagesBackground()) & 0xFFFFFF);
        }
    }
}

TEST_F(PageFrames, TheNotificationMakersCarryTheirAspects)
{
    // The save aspect is kept as a raw pointer so the test can check that the notification carries
    // this very object.
    auto* Save = New<TXDRDialogInitPageDataSaveAspect>();
    Save->Value = 1;
    const struct {
        IPtr<IXNotification> N;
        TClass Class;
    } Cases[] = {
        { MakeLogClearNotification(), TXLogClearAspect::StaticClass() },
        { MakeActionImageFileNotification(), TXDRActionImageFile::StaticClass() },
        { MakeInitPageDataSaveNotification(Save), TXDRDialogInitPageDataSaveAspect::StaticClass() },
        { MakeInitDataNotification(), TXDialogInitDataAspect::StaticClass() },
        { MakeInitPageDataPreviewNotification(New<TXDRDialogInitPageDataPreviewAspect>()),
            TXDRDialogInitPageDataPreviewAspect::StaticClass() },
        { MakeActionRestoreFilesNotification(), TXDRActionRestoreFiles::StaticClass() },
        { MakeInitFolderNotification(New<TXDialogInitFolderAspect>(u"/tmp/x/")),
            TXDialogInitFolderAspect::StaticClass() },
    };
    // Every maker gives a notification with its aspect's class, no sender and an empty topic.
    for (const auto& C : Cases) {
        EXPECT_EQ(C.N->GetAspect()->ClassType(), C.Class);
        EXPECT_EQ(C.N->GetSender(), nullptr);
        EXPECT_TRUE(C.N->GetTopic().empty());
    }
    // The save maker passes on the aspect it was given, not a new one.
    EXPECT_EQ(Cases[2].N->GetAspect(), Save);
}

// ---- welcome and action ----

TEST_F(PageFrames, TheWelcomePageShowsTheSkinsPicturesAndItsTexts)
{
    auto* Page = Make<TXDRWelcomeFrm>();
    // A frame made through Make reports the fixture's engine as its own.
    EXPECT_EQ(Page->Engine(), Engine.get());
    EXPECT_NE(Page->StartImage()->ImageObject(), nullptr);
    EXPECT_NE(Page->AboutImage()->ImageObject(), nullptr);
    EXPECT_EQ(Page->AboutGroupBox()->Caption(), u"About the Program");
    EXPECT_FALSE(Page->AboutLabel()->Caption().empty());
    // The group box caption is bold while the label under it is not.
    EXPECT_TRUE(Page->AboutGroupBox()->Font()->Style() & StyleBit(fsBold));
    EXPECT_FALSE(Page->AboutLabel()->Font()->Style() & StyleBit(fsBold));
}

TEST_F(PageFrames, TheActionPageSendsTheCheckedChoice)
{
    auto* Page = Make<TXDRActionFrm>();
    const struct {
        TXRadioButton* Button;
        Byte Action;
    } Cases[] = {
        { Page->CreateDiskImageBtn(), 1 },
        { Page->RecoverDiskImageBtn(), 2 },
        { Page->RecoverDiskBtn(), 0 },
    };
    for (const auto& C : Cases) {
        // Cleared for each case so that exactly the notifications of this click are counted.
        Sent.Actions.clear();
        C.Button->SetChecked(true);
        // One notification per choice, from the button that became checked.
        EXPECT_EQ(Sent.Actions, std::vector<Byte> { C.Action });
        EXPECT_EQ(Page->SelectedAction(), C.Action);
        // Checking one button unchecks the others, so exactly one of the three is checked at a
        // time.
        EXPECT_EQ(Integer(Page->RecoverDiskBtn()->Checked()) + Page->CreateDiskImageBtn()->Checked() +
                Page->RecoverDiskImageBtn()->Checked(),
            1);
    }
    // None checked sends 0; so does the update-data notification.
    Page->RecoverDiskBtn()->SetChecked(false);
    Sent.Actions.clear();
    Tell(Page, New<TXDialogUpdatePageDataAspect>(), true);
    EXPECT_EQ(Sent.Actions, std::vector<Byte> { 0 });
}

// ---- disk ----

TEST_F(PageFrames, TheDiskPageSendsTheCardSizeInBytes)
{
    auto* Page = Make<TXDRDiskFrm>();
    // The size group is made visible first, because a hidden group sends a size of 0, as the end
    // of the test shows.
    Page->SizeGroupBox()->SetVisible(true);
    constexpr Int64 MiB = Int64(1) << 20, GiB = Int64(1) << 30;
    const struct {
        const char16_t* Preset; // null: custom
        const char16_t* Text;
        bool Gigabytes;
        Int64 Bytes;
    } Cases[] = {
        { u"4.7 GB", nullptr, false, 4813 * MiB },
        { u"8 MB", nullptr, false, 8 * MiB },
        { nullptr, u"0.5", true, 0 },
        { nullptr, u"1.5", true, 2 * GiB },
        { nullptr, u"2.5", true, 2 * GiB },
        { nullptr, u"7.6", true, 8 * GiB },
        { nullptr, u"300", false, 300 * MiB },
        { nullptr, u"abc", true, 0 },
        { nullptr, u"-3", true, 0 },
        { nullptr, u"1e30", true, 0 },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(StringToUTF8(C.Preset ? C.Preset : C.Text));
        Sent.Disks.clear();
        if (C.Preset) {
            Page->FixedSizeBtn()->SetChecked(true);
            // The preset is picked by its text, and its change handler is then called directly.
            Page->SizeBox()->SetItemIndex(Page->SizeBox()->Items()->IndexOf(C.Preset));
            Page->SizeBoxChange(nullptr);
        } else {
            Page->CustomSizeBtn()->SetChecked(true);
            // Combo index 1 means gigabytes and 0 megabytes, so "300" with index 0 gives 300 MiB.
            Page->MBGBComboBox()->SetItemIndex(C.Gigabytes ? 1 : 0);
            Page->SizeEdit()->SetText(C.Text);
            Page->SizeEditChange(nullptr);
        }
        // The page's own Size and the size it last broadcast must agree.
        EXPECT_EQ(Page->Size, C.Bytes);
        ASSERT_FALSE(Sent.Disks.empty());
        EXPECT_EQ(std::get<2>(Sent.Disks.back()), C.Bytes);
        // Only the chosen kind of size can be edited.
        EXPECT_EQ(Page->SizeBox()->Enabled(), C.Preset != nullptr);
        EXPECT_EQ(Page->SizeEdit()->Enabled(), C.Preset == nullptr);
        EXPECT_EQ(Page->MBGBComboBox()->Enabled(), C.Preset == nullptr);
    }
    // A hidden size group sends no size.
    Page->SizeGroupBox()->SetVisible(false);
    Page->SendDisk();
    EXPECT_EQ(std::get<2>(Sent.Disks.back()), 0);
}

// The drive list against the fake machine: the card first and chosen, the
// system's disk last and marked, swap left out; a refresh keeps the drive
// chosen and the page's groups as they were for it.
TEST_F(PageFrames, RefreshingTheDrivesKeepsTheChosenDriveAndItsGroups)
{
    Testing::TTempFolder Folder;
    // The fake system folder and its mounts stand for the machine's drives for as long as the
    // scope below lives.
    DriveTests::MakeFakeSysfs(Folder / "sys");
    DriveTests::AddSystemMounts(Folder.Path());
    TSysfsRootScope Fake(Folder / "sys");
    auto* Page = Make<TXDRDiskFrm>();
    TXDriveComboBox* Box = Page->DriveBox();
    const std::vector<TDriveEntry>& Shown = Box->ShownDrives();
    // The list shows the fake machine's drives minus the swap partition.
    ASSERT_EQ(Shown.size(), 9u);
    EXPECT_EQ(Box->SelectedDrive(), u"/dev/mmcblk0");
    for (const TDriveEntry& D : Shown) {
        EXPECT_NE(D.Root, u"/dev/sda3") << "swap";
        // A drive is marked as system exactly when it is /dev/dm-0 or starts with /dev/sda; rfind
        // with position 0 tests only the prefix.
        EXPECT_EQ(D.System, D.Root == u"/dev/dm-0" || D.Root.rfind(u"/dev/sda", 0) == 0) << Testing::U8(D.Root);
    }
    // The last entry's text carries the system-disk marker.
    EXPECT_NE(Testing::U8(Box->Items()->Strings(Box->Items()->Count() - 1)).find(" – the system's disk"),
        std::string::npos);

    // The user's choice, a card whose size cannot be read: the size group
    // asks for it; a refresh keeps both.
    Box->SetItemIndex(3);
    Box->OnChange(Box);
    ASSERT_EQ(Box->SelectedDrive(), u"/dev/sdb1");
    Page->SizeGroupBox()->SetVisible(true);
    Sent.Disks.clear();
    // The refresh has to broadcast the kept drive again.
    Page->RefreshDrivesBtnClick(nullptr);
    EXPECT_EQ(Box->SelectedDrive(), u"/dev/sdb1");
    EXPECT_TRUE(Page->SizeGroupBox()->Visible());
    ASSERT_FALSE(Sent.Disks.empty());
    EXPECT_EQ(std::get<0>(Sent.Disks.back()), u"/dev/sdb1");

    // Gone from the machine: the first card is chosen and looked at; the
    // fake nodes do not open, which is reported, with no size asked for.
    std::filesystem::remove(Folder / "sys" / "block" / "sdb");
    Page->RefreshDrivesBtnClick(nullptr);
    EXPECT_EQ(Box->SelectedDrive(), u"/dev/mmcblk0");
    const auto& [Disk, Flag, Size] = Sent.Disks.back();
    EXPECT_EQ(Disk, u"/dev/mmcblk0");
    // Flag 1 comes with a drive that does not open, as it does for no drive in the next test.
    EXPECT_EQ(Flag, 1);
    EXPECT_TRUE(Page->NoDisk);
    EXPECT_FALSE(Page->SizeGroupBox()->Visible());
    EXPECT_EQ(Size, 0);
}

TEST_F(PageFrames, NoDriveChosenIsReportedRefused)
{
    Testing::TTempFolder Folder;
    // An empty system folder: the scan finds no drives at all.
    std::filesystem::create_directories(Folder / "sys");
    TSysfsRootScope Empty(Folder / "sys");
    auto* Page = Make<TXDRDiskFrm>();
    Page->RefreshDrivesBtnClick(nullptr);
    EXPECT_EQ(Page->DriveBox()->Items()->Count(), 0);
    ASSERT_FALSE(Sent.Disks.empty());
    // With no drive the page still reports, with an empty name, flag 1 and size 0.
    EXPECT_EQ(Sent.Disks.back(), std::make_tuple(String(), Byte(1), Int64(0)));
}

// ---- image file ----

TEST_F(PageFrames, TheLogShowsItsLinesAndSavesThemWithTheSignature)
{
    auto* Page = Make<TXDRImageFileFrm>();
    // Each log line arrives as its own notification and is appended to the status log.
    Page->AddLogLine(NewNotification(New<TXLogStringAspect>(u"Reading sector 0")).Get());
    Page->AddLogLine(NewNotification(New<TXLogStringAspect>(u"Čteno: 64 MB")).Get());
    EXPECT_NE(Page->StatusLog()->Text().find(u"Reading sector 0"), String::npos);
    EXPECT_NE(Page->StatusLog()->Text().find(u"Čteno: 64 MB"), String::npos);
    Testing::TTempFolder Folder;
    const auto File = Folder / "log.txt";
    // The file is written through the page's save routine, the same path the Save Log button
    // takes.
    ASSERT_TRUE(Page->SaveLog(UTF8ToString(File.string())));
    const std::vector<Byte> Bytes = Testing::ReadFileBytes(File);
    // The saved file is UTF-8 with a byte-order mark in front and a newline after each line.
    EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()),
        "\xEF\xBB\xBFReading sector 0\n\xC4\x8C"
        "teno: 64 MB\n");
    // A folder that cannot be written: nothing, no message.
    EXPECT_FALSE(Page->SaveLog(UTF8ToString((Folder / "missing" / "log.txt").string())));
    // A failed save creates no folder along the way.
    EXPECT_FALSE(std::filesystem::exists(Folder / "missing"));
    Page->ClearLog(NewNotification(New<TXLogClearAspect>()).Get());
    EXPECT_TRUE(Page->StatusLog()->Text().empty());
    // The save flag of the page enables Save Log.
    for (Byte Flag : { 0, 1 }) {
        auto* Save = New<TXDRDialogInitPageDataSaveAspect>();
        Save->Value = Flag;
        Tell(Page, Save);
        EXPECT_EQ(Page->SaveLogBtn()->Enabled(), Flag == 1);
    }
    // The save dialog offers text files first, then all files.
    EXPECT_EQ(Page->SaveLogDlg()->Filter(), u"Text files (*.txt)|*.txt|All files (*.*)|*.*");
}

// ---- file types ----

TEST_F(PageFrames, TheFileTypesPageShowsAndWritesBackEveryType)
{
    auto* Page = Make<TXDRFileTypesFrm>();
    // The three lists together hold 46 + 17 + 10 = 73 types, the count that the file-type settings
    // list.
    EXPECT_EQ(Page->ImageTypesView()->Items()->Count(), 46);
    EXPECT_EQ(Page->VideoTypesView()->Items()->Count(), 17);
    EXPECT_EQ(Page->AudioTypesView()->Items()->Count(), 10);
    // "Common" leads each list.
    EXPECT_EQ(Page->ImageTypesView()->Items()->Item(9)->GroupID(), 0);
    EXPECT_EQ(Page->ImageTypesView()->Items()->Item(10)->GroupID(), 1);
    EXPECT_EQ(Page->VideoTypesView()->Items()->Item(3)->GroupID(), 0);
    EXPECT_EQ(Page->VideoTypesView()->Items()->Item(4)->GroupID(), 1);
    EXPECT_EQ(Page->AudioTypesView()->Items()->Item(1)->GroupID(), 0);
    EXPECT_EQ(Page->AudioTypesView()->Items()->Item(2)->GroupID(), 1);

    TXDRFileTypes* Types = Settings->FileTypes();
    // Every flag is set false through its property text first, so only the three set true below
    // are on.
    for (Integer I = 0; I < DRFileTypeFlagCount; ++I)
        SetPropText(Types, TXDRFileTypes::FlagName(I), u"False");
    SetPropText(Types, u"_jpg", u"True");
    SetPropText(Types, u"_mov", u"True");
    SetPropText(Types, u"Video", u"True");
    // The init-data notification reads the settings into the page's check marks and kind boxes.
    Tell(Page, New<TXDialogInitDataAspect>());
    auto Checked = [](TXListView* View) {
        std::vector<String> Names;
        for (Integer I = 0; I < View->Items()->Count(); ++I)
            if (View->Items()->Item(I)->Checked())
                Names.push_back(View->Items()->Item(I)->Caption());
        return Names;
    };
    EXPECT_EQ(Checked(Page->ImageTypesView()), std::vector<String> { u".jpg" });
    EXPECT_EQ(Checked(Page->VideoTypesView()), std::vector<String> { u".mov" });
    EXPECT_TRUE(Checked(Page->AudioTypesView()).empty());
    EXPECT_FALSE(Page->ImagesChk()->Checked());
    EXPECT_TRUE(Page->VideoChk()->Checked());

    // Written back whole: unchanged ones too, and only on a page update.
    Page->AudioTypesView()->Items()->Item(0)->SetChecked(true);
    Page->ImagesChk()->SetChecked(true);
    // A plain update-data notification writes nothing back, which the next check of _mp3 shows.
    Tell(Page, New<TXDialogUpdateDataAspect>(), true);
    bool Mp3 = true;
    GetPropBool(Types, u"_mp3", Mp3);
    EXPECT_FALSE(Mp3);
    // The page update writes every type and every kind box, so _avi and Audio are written as
    // false, not left as they were.
    Tell(Page, New<TXDialogUpdatePageDataAspect>(), true);
    for (const auto& [Name, Expected] : std::vector<std::pair<String, bool>> { { u"_jpg", true }, { u"_mov", true },
             { u"_mp3", true }, { u"_avi", false }, { u"Images", true }, { u"Video", true }, { u"Audio", false } }) {
        bool Value = !Expected;
        EXPECT_TRUE(GetPropBool(Types, Name, Value));
        EXPECT_EQ(Value, Expected) << StringToUTF8(Name);
    }
}

// ---- images ----

TEST_F(PageFrames, FoundFilesShowTheirKindsIconUnlessTheyHaveAThumbnail)
{
    auto* Page = Make<TXDRImagesFrm>();
    // With groups enabled each item is given its kind's group ID.
    Page->EnableGroups(true);
    Tell(Page, New<TXDialogInitDataAspect>());
    // After init the page holds one picture per extension name in each size.
    ASSERT_EQ(Page->SmallImages()->Count(), 76);
    ASSERT_EQ(Page->LargeImages()->Count(), 76);
    const Integer Jpg = Gear()->ExtensionNames()->IndexOf(u".jpg");
    const Integer Mov = Gear()->ExtensionNames()->IndexOf(u".mov");
    // This file has a thumbnail and a recorded picture size; the others have neither.
    TXDRFileItem* WithThumb = AddFile(u"IMG_0001.jpg", u".jpg");
    TOwnedPtr<TBitmap> Thumb(New<TBitmap>());
    Thumb->SetSize(96, 64);
    Thumb->Canvas()->Brush()->SetColor(0x3060C0);
    Thumb->Canvas()->FillRect(Rect(0, 0, 96, 64));
    WithThumb->Thumbnail()->LoadFromObject(Thumb.get());
    WithThumb->ImageSize.Create(4000, 3000);
    const struct {
        TXDRFileItem* File;
        Integer Small;
        Integer Group;
    } Cases[] = {
        { AddFile(u"a.xyz", u".xyz"), 2, 0 },
        { AddFile(u"noext", u""), 0, 0 },
        { AddFile(u"B.JPG", u".JPG"), Jpg, 0 },
        { AddFile(u"clip.mov", u".mov"), Mov, 1 },
        { AddFile(u"song.mp3", u".mp3"), Gear()->ExtensionNames()->IndexOf(u".mp3"), 2 },
        { WithThumb, Jpg, 0 },
    };
    for (const auto& C : Cases)
        Found(Page, C.File);
    // The thumbnail lives in the image list only.
    EXPECT_EQ(Page->LargeImages()->Count(), 77);
    EXPECT_TRUE(WithThumb->Thumbnail()->IsEmpty());
    TXListView* List = Page->RecoveredList();
    ASSERT_EQ(List->Items()->Count(), 6);
    for (Integer I = 0; I < 6; ++I) {
        SCOPED_TRACE(StringToUTF8(Cases[I].File->Name));
        TListItem* Item = List->Items()->Item(I);
        EXPECT_EQ(Item->Data(), Cases[I].File);
        EXPECT_EQ(Item->GroupID(), Cases[I].Group);
        // Only the item with a thumbnail points past the kind pictures, to index 76.
        EXPECT_EQ(Item->ImageIndex(), I == 5 ? 76 : Cases[I].Small);
    }
    // The size column shows width x height, and stays empty for a file with no recorded size.
    EXPECT_EQ(List->Items()->Item(5)->SubItems()->Strings(0), u"4000x3000");
    EXPECT_EQ(List->Items()->Item(0)->SubItems()->Strings(0), u"");
    // The extension column shows ".JPG" in lower case.
    EXPECT_EQ(List->Items()->Item(2)->SubItems()->Strings(2), u".jpg");
    // A creation date of 0 is unknown.
    EXPECT_EQ(List->Items()->Item(0)->SubItems()->Strings(3), u"Unknown");
    // Details show the kinds' small icons; thumbnails again the large ones.
    Page->ShowDetailsBtn()->SetChecked(true);
    EXPECT_EQ(List->ViewStyle(), vsReport);
    // In the report view the thumbnail is not used, so the file falls back to its kind's small
    // picture.
    EXPECT_EQ(List->Items()->Item(5)->ImageIndex(), Jpg);
    EXPECT_EQ(List->Items()->Item(0)->ImageIndex(), 2);
    Page->ShowThnBtn()->SetChecked(true);
    EXPECT_EQ(List->ViewStyle(), vsIcon);
    EXPECT_EQ(List->Items()->Item(5)->ImageIndex(), 76);
    // A new scan empties the list and starts the pictures again.
    Tell(Page, New<TXDialogInitDataAspect>());
    EXPECT_EQ(List->Items()->Count(), 0);
    EXPECT_EQ(Page->LargeImages()->Count(), 76);
}

TEST_F(PageFrames, ChecksFollowTheFilesAndTheGroupMenus)
{
    auto* Page = Make<TXDRImagesFrm>();
    Page->EnableGroups(true);
    Tell(Page, New<TXDialogInitDataAspect>());
    for (const char16_t* Name : { u"a.jpg", u"b.mov", u"c.mp3", u"d.avi", u"e.png" }) {
        String Text = Name;
        // Each name is one letter and its extension, so substr(1) gives the extension: "a.jpg"
        // gives ".jpg".
        Found(Page, AddFile(Text, Text.substr(1)));
    }
    TXListView* List = Page->RecoveredList();
    // One character per list item, 1 for checked, in list order.
    auto Checks = [&] {
        std::string S;
        for (Integer I = 0; I < List->Items()->Count(); ++I)
            S += List->Items()->Item(I)->Checked() ? '1' : '0';
        return S;
    };
    // The same for the Selected flag of the file behind each item, so the check marks and the
    // files can be compared.
    auto Selected = [&] {
        std::string S;
        for (Integer I = 0; I < List->Items()->Count(); ++I)
            S += TXDRImagesFrm::FileOf(List->Items()->Item(I))->Selected ? '1' : '0';
        return S;
    };
    // Every file is checked when added.
    EXPECT_EQ(Checks(), "11111");
    Page->UncheckAllBtnClick(nullptr);
    // Unchecking through the list also clears Selected on the files.
    EXPECT_EQ(Selected(), "00000");
    // The video group's menu checks exactly the videos.
    Page->CheckAction(1)->Execute();
    // After unchecking all, group 1 checks b.mov and d.avi, positions 2 and 4: "01010".
    EXPECT_EQ(Checks(), "01010");
    EXPECT_EQ(Selected(), "01010");
    Page->CheckAllBtnClick(nullptr);
    // After checking all, unchecking group 0 clears the images a.jpg and e.png and keeps c.mp3:
    // "01110".
    Page->UncheckAction(0)->Execute();
    EXPECT_EQ(Selected(), "01110");
    // The menus hang at the split buttons.
    EXPECT_EQ(Page->CheckAllBtn()->DropDownMenu(), Page->CheckPopupMenu());
    EXPECT_EQ(Page->UncheckAllBtn()->DropDownMenu(), Page->UncheckPopupMenu());
    // The files changed elsewhere: the list follows.
    for (Integer I = 0; I < List->Items()->Count(); ++I)
        TXDRImagesFrm::FileOf(List->Items()->Item(I))->Selected = I == 0;
    // The refresh notification makes the list read its check marks back from the files.
    Page->RefreshChecks(NewNotification(New<TXDRRefreshSelectedFilesAspect>()).Get());
    EXPECT_EQ(Checks(), "10000");
}

// A kind of file shows its heading with its first file, in the kinds'
// order whichever comes first; a kind not found shows none, and a new scan
// starts without headings.
TEST_F(PageFrames, AKindShowsItsHeadingOnlyWithFiles)
{
    auto* Page = Make<TXDRImagesFrm>();
    Page->EnableGroups(true);
    Tell(Page, New<TXDialogInitDataAspect>());
    TXListView* List = Page->RecoveredList();
    auto Headings = [&] {
        std::vector<std::string> H;
        for (Integer I = 0; I < List->Groups()->Count(); ++I)
            H.push_back(StringToUTF8(List->Groups()->Items(I)->Header()));
        return H;
    };
    EXPECT_TRUE(Headings().empty());
    Found(Page, AddFile(u"song.mp3", u".mp3"));
    Found(Page, AddFile(u"a.jpg", u".jpg"));
    Found(Page, AddFile(u"b.jpg", u".jpg"));
    // The .mp3 arrived first, yet the image heading comes before it: headings follow the kinds'
    // order, not the order of arrival.
    EXPECT_EQ(Headings(), (std::vector<std::string> { "Image file types", "Audio file types" }));
    Found(Page, AddFile(u"clip.mov", u".mov"));
    EXPECT_EQ(Headings(), (std::vector<std::string> { "Image file types", "Video file types", "Audio file types" }));
    // Every item's group ID names a heading that exists.
    for (Integer I = 0; I < List->Items()->Count(); ++I)
        EXPECT_TRUE(List->Groups()->FindGroupID(List->Items()->Item(I)->GroupID()));
    Tell(Page, New<TXDialogInitDataAspect>());
    EXPECT_TRUE(Headings().empty());
}

TEST_F(PageFrames, SortingByTheChoiceOrByAColumn)
{
    auto* Page = Make<TXDRImagesFrm>();
    Tell(Page, New<TXDialogInitDataAspect>());
    const struct {
        const char16_t* Name;
        Integer W, H;
    } Files[] = { { u"c.jpg", 200, 300 }, { u"A.jpg", 300, 200 }, { u"b.jpg", 100, 100 } };
    for (const auto& F : Files) {
        TXDRFileItem* File = AddFile(F.Name, u".jpg");
        File->ImageSize.Create(F.W, F.H);
        Found(Page, File);
    }
    TXListView* List = Page->RecoveredList();
    // The first letter of each caption, in list order.
    auto Order = [&] {
        std::string S;
        for (Integer I = 0; I < List->Items()->Count(); ++I)
            S += StringToUTF8(List->Items()->Item(I)->Caption()).substr(0, 1);
        return S;
    };
    const struct {
        Integer Choice;
        const char* Order;
    } Cases[] = {
        { 1, "Abc" }, // name, without case
        { 2, "bcA" }, // image size: equal areas by width
        { 1, "Abc" },
    };
    // Running choice 1 again after choice 2 checks that the page can go back to an earlier order.
    for (const auto& C : Cases) {
        Page->SortComboBox()->SetItemIndex(C.Choice);
        Page->SortComboBoxChange(nullptr);
        EXPECT_EQ(Order(), C.Order) << C.Choice;
        // Choice N sorts by column N - 1.
        EXPECT_EQ(List->SortColumn(), C.Choice - 1);
    }
    // The list sorted by a column: the choice follows.
    Page->RecoveredList()->SortBy(3);
    // The column-click handler sets the choice to column + 1: column 3 gives choice 4.
    Page->RecoveredListColumnClick(nullptr, List->Columns()->Items(3));
    EXPECT_EQ(Page->SortComboBox()->ItemIndex(), 4);
    Page->SortComboBox()->SetItemIndex(0);
    Page->SortComboBoxChange(nullptr);
    // Choice 0 turns sorting off.
    EXPECT_EQ(List->SortOrder(), lsoNone);
}

TEST_F(PageFrames, ThePreviewOnlyOnTheImagesPage)
{
    auto* Page = Make<TXDRImagesFrm>();
    Tell(Page, New<TXDialogInitDataAspect>());
    Found(Page, AddFile(u"a.jpg", u".jpg"));
    // Value 0 hides the preview panel, and a selection then leaves the label empty.
    auto* Off = New<TXDRDialogInitPageDataPreviewAspect>();
    Off->Value = 0;
    Tell(Page, Off);
    EXPECT_FALSE(Page->ImagePanel()->Visible());
    Page->RecoveredList()->SetSelected(Page->RecoveredList()->Items()->Item(0));
    EXPECT_TRUE(Page->ImageLabel()->Caption().empty());
    auto* On = New<TXDRDialogInitPageDataPreviewAspect>();
    On->Value = 1;
    Tell(Page, On);
    EXPECT_TRUE(Page->ImagePanel()->Visible());
    // The group box caption counts the files found so far.
    EXPECT_EQ(Page->FoundGroupBox()->Caption(), u"Found Files: 1");
    // No source to read the file from: no preview, no label, no fault.
    Page->RecoveredListSelectItem(nullptr, Page->RecoveredList()->Items()->Item(0), true);
    EXPECT_TRUE(Page->Preview()->IsEmpty());
    EXPECT_TRUE(Page->ImageLabel()->Caption().empty());
}

TEST_F(PageFrames, APreviewIsReadFromTheScannedSourceAtLimitedSize)
{
    // A photo of 1200 x 900 at 4096 bytes into a "card".
    TOwnedPtr<TBitmap> Photo(New<TBitmap>());
    Photo->SetSize(1200, 900);
    Photo->Canvas()->Brush()->SetColor(0x2080C0);
    Photo->Canvas()->FillRect(Rect(0, 0, 1200, 900));
    TOwnedPtr<TJPEGImage> Jpeg(New<TJPEGImage>());
    Jpeg->Assign(Photo.get());
    TOwnedPtr<TMemoryStream> Bytes(New<TMemoryStream>());
    Jpeg->SaveToStream(Bytes.get());
    Testing::TTempFolder Folder;
    const auto Card = Folder / "card";
    {
        std::ofstream Out(Card, std::ios::binary);
        // 4096 zero bytes, then the JPEG, then 8192 more, so the JPEG starts at offset 4096.
        Out << std::string(4096, '\0');
        Out.write(static_cast<const char*>(Bytes->Memory()), std::streamsize(Bytes->Size()));
        Out << std::string(8192, '\0');
    }
    auto* Worker = static_cast<TXDRWorkerGear*>(Engine->WorkerGear.get());
    ASSERT_TRUE(Worker->Data()->DiskIO()->Open(UTF8ToString(Card.string()), xofRead));
    // The worker reads found files from its Source; setting it to the open reader is what lets the
    // page read the preview.
    Worker->Data()->Source = Worker->Data()->DiskIO();

    auto* Page = Make<TXDRImagesFrm>();
    Tell(Page, New<TXDialogInitDataAspect>());
    TXDRFileItem* File = AddFile(u"IMG_0001.jpg", u".jpg");
    // The file's single block covers the JPEG exactly: offset 4096 and the encoded length.
    File->Blocks()->Add(4096, Bytes->Size());
    File->ImageSize.Create(1200, 900);
    Found(Page, File);
    auto* On = New<TXDRDialogInitPageDataPreviewAspect>();
    On->Value = 1;
    Tell(Page, On);
    TListItem* Item = Page->RecoveredList()->Items()->Item(0);
    Page->RecoveredListSelectItem(nullptr, Item, true);
    ASSERT_FALSE(Page->Preview()->IsEmpty());
    // A 1200 x 900 photo is shrunk so that neither side of the preview exceeds DRPreviewSize.
    EXPECT_LE(Page->Preview()->Width(), DRPreviewSize);
    EXPECT_LE(Page->Preview()->Height(), DRPreviewSize);
    EXPECT_EQ(Page->PreviewImage()->ImageObject(), Page->Preview());
    // The label takes the file size from the blocks and the picture size from the recorded
    // ImageSize.
    EXPECT_EQ(Page->ImageLabel()->Caption(),
        u"File size: " + xStr::ByteSizeText(double(Bytes->Size())) + u", picture 1200x900");
    // Deselected: nothing shown.
    Page->RecoveredListSelectItem(nullptr, Item, false);
    EXPECT_TRUE(Page->Preview()->IsEmpty());
    EXPECT_TRUE(Page->ImageLabel()->Caption().empty());
    // The source is cleared before the reader closes, so the worker is not left pointing at a
    // closed file.
    Worker->Data()->Source = nullptr;
    Worker->Data()->DiskIO()->Close();
}

// ---- finish ----

TEST_F(PageFrames, TheFinishPageOpensTheFolderAsOneArgument)
{
    Testing::TTempFolder Bin, Work;
    // A recorder named xdg-open sits in a folder put first on PATH, so any call to open the folder
    // runs it and its arguments are written to the record.
    Testing::TRecorder Opener(Bin / "xdg-open", Work / "record");
    Testing::TScopedEnv Path("PATH", Bin.Path().string() + ":" + std::getenv("PATH"));
    auto* Page = Make<TXDRFinishFrm>();
    EXPECT_NE(Page->FinishImage()->ImageObject(), nullptr);
    // Quotes, a blank and $HOME in the name: if the folder were passed through a shell it would be
    // split or expanded.
    const std::string Folder = (Work / "My \"photos\" $HOME").string() + "/";
    std::filesystem::create_directories(Folder);
    Tell(Page, New<TXDialogInitFolderAspect>(UTF8ToString(Folder)));
    EXPECT_EQ(StringToUTF8(Page->FolderLink()->Caption()), Folder);
    Page->OpenFolderBtnClick(nullptr);
    ::WaitForStartedPrograms();
    // Exactly one run, with the whole folder as its single argument.
    EXPECT_EQ(Opener.Runs(), std::vector<Testing::TRecorder::TArgs> { { Folder } });
    // No link in the engine: the picture's click opens nothing.
    Page->XContainedImage1Click(nullptr);
    ::WaitForStartedPrograms();
    EXPECT_EQ(Opener.Runs().size(), 1u);
}

TEST_F(PageFrames, TheFinishPictureComesFromTheLanguage)
{
    TOwnedPtr<TBytesStream> Png(
        New<TBytesStream>(std::vector<Byte>(FinishPicturePng().begin(), FinishPicturePng().end())));
    // The language's stream named Finish, of class TPngImage, is where the finish page takes its
    // picture from.
    ASSERT_NE(Lg()->AddStream(u"TPngImage", Png.get(), u"Finish"), nullptr);
    auto* Page = Make<TXDRFinishFrm>();
    ASSERT_NE(Page->XContainedImage1()->ImageObject(), nullptr);
    // Loaded from that stream, the picture has the PNG's width, 624, and the cursor shows it can
    // be clicked.
    EXPECT_EQ(Page->XContainedImage1()->ImageObject()->Width(), 624);
    EXPECT_EQ(Page->XContainedImage1()->Cursor(), crHandPoint);
    // A stream that is no picture leaves it empty.
    Lg()->Streams()->Clear();
    TOwnedPtr<TBytesStream> Junk(New<TBytesStream>(std::vector<Byte> { 1, 2, 3 }));
    Lg()->AddStream(u"TPngImage", Junk.get(), u"Finish");
    auto* Plain = Make<TXDRFinishFrm>();
    EXPECT_TRUE(!Plain->XContainedImage1()->ImageObject() || Plain->XContainedImage1()->ImageObject()->IsEmpty());
    // Cleared again so no later test finds a Finish stream.
    Lg()->Streams()->Clear();
}

// The disk-full list breaks between names, whatever the window's width:
// never after the "!" that a deleted file's name may start with, nor at a
// hyphen or a blank inside a name.
TEST_F(PageFrames, TheFinishPagesListBreaksBetweenNamesOnly)
{
    auto* Page = Make<TXDRFinishFrm>();
    TXDRFinishFacts Facts;
    Facts.Folder = u"/media/ann/Backup/Recovered/";
    // 30000 chosen, 29990 written and 10 failed with ENOSPC give the disk-full text.
    Facts.Chosen = 30000;
    Facts.Counts.Written = 29990;
    Facts.Counts.Failed = 10;
    Facts.Counts.Reason = ENOSPC;
    // 11 names are given, but the report lists 10 and adds "and 1 more", as the expected text
    // shows.
    for (const char16_t* Name : { u"!12600.JPG", u"_IC1.JPG", u"IMG-0001.JPG", u"Summer 2024.JPG", u"!12601.JPG",
             u"DSC_0042.NEF", u"!12602.JPG", u"MVI-7781.MOV", u"!12603.JPG", u"!12604.JPG", u"!12605.JPG" })
        Facts.Counts.NotWritten.push_back(Name);
    Page->ReportLabel()->SetCaption(FinishReport(Facts));
    Page->ReportLabel()->SetVisible(true);
    // As the page shows a report: without the picture of photos that are back.
    Page->ComposablePanel()->SetVisible(false);
    Form->Show();
    // Every third width from 420 to 900 pixels, so a break at any width is likely to be hit.
    for (Integer Width = 420; Width <= 900; Width += 3) {
        Form->SetBounds(0, 0, Width, 400);
        // Messages are pumped so that the layout at the new width is done before it is checked.
        Pump();
        for (const Testing::TLayoutFinding& F : Testing::CheckLayout(Form))
            EXPECT_EQ(F.Problem.find("broken across lines"), std::string::npos)
                << "at " << Width << " px: " << F.Control << ": " << F.Problem;
        if (Width == 540)
            SavePicture(Form->Handle(), "finish-not-written-540.png");
    }
    // The text reads as the names joined by commas.
    EXPECT_EQ(Testing::ReadText(Page->ReportLabel()->Caption()),
        "The disk is full: 29990 of the 30000 chosen files were written to /media/ann/Backup/Recovered/. Not written: "
        "!12600.JPG, _IC1.JPG, IMG-0001.JPG, Summer 2024.JPG, !12601.JPG, DSC_0042.NEF, !12602.JPG, MVI-7781.MOV, "
        "!12603.JPG, !12604.JPG and 1 more.");
}

// ---- gallery ----

namespace {

// A photo-like thumbnail: a sky over a hill in Hue's colours.
void PaintThumbnail(TXImageObject* Target, Integer Width, Integer Height, TColor Sky, TColor Hill)
{
    TOwnedPtr<TBitmap> B(New<TBitmap>());
    B->SetSize(Width, Height);
    B->Canvas()->Brush()->SetColor(Sky);
    B->Canvas()->FillRect(Rect(0, 0, Width, Height));
    B->Canvas()->Brush()->SetColor(Hill);
    B->Canvas()->Pen()->SetColor(Hill);
    // At 160 x 120 the hill runs (0,120), (0,80), (53,60), (106,90), (160,72), (160,120), closing
    // along the bottom edge.
    const TPoint Hills[] = { { 0, Height }, { 0, Height * 2 / 3 }, { Width / 3, Height / 2 },
        { Width * 2 / 3, Height * 3 / 4 }, { Width, Height * 3 / 5 }, { Width, Height } };
    B->Canvas()->Polygon(Hills);
    B->Canvas()->Brush()->SetColor(0x3CD2FF);
    B->Canvas()->Pen()->SetColor(0x3CD2FF);
    // A square one eighth of the width wide, at 160 x 120 from x 120 to 140 and y 20 to 40.
    B->Canvas()->Rectangle(Width * 3 / 4, Height / 6, Width * 3 / 4 + Width / 8, Height / 6 + Width / 8);
    Target->LoadFromObject(B.get());
}

}

TEST_F(PageFrames, Gallery)
{
    // Room for the Images page at 144 dots per inch.
    Presenter.SetMonitors({ { { 0, 0, 1600, 1000 }, { 0, 0, 1600, 970 }, 96, 96, true } });
    TOwnedPtr<TBytesStream> Png(
        New<TBytesStream>(std::vector<Byte>(FinishPicturePng().begin(), FinishPicturePng().end())));
    // The finish page's picture comes from the language's streams, so it is added before any
    // finish frame is made.
    Lg()->AddStream(u"TPngImage", Png.get(), u"Finish");
    Testing::TTempFolder Folder;
    DriveTests::MakeFakeSysfs(Folder / "sys");
    // The disk page's drive list comes from the fake system folder for the rest of the test.
    TSysfsRootScope Fake(Folder / "sys");
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        BuildPictures();
        // Each shot builds a fresh wizard window around Page, shows it, runs Fill once the page is
        // laid out, saves a picture, checks the layout, and takes the page out again before
        // freeing the window so the page outlives it.
        auto Shoot = [&](const std::string& Name, const String& Header, TXCustomDRFrame* Page,
                         const std::function<void()>& Fill, Integer Width = 0, Integer Height = 0) {
            auto* W = New<TXKXRFrm>(nullptr);
            W->SetEngine(Engine.get());
            W->LoadBandImages();
            W->TopPanel()->SetPageCaption(Header);
            for (TXButton* B : { W->BackBtn(), W->NextBtn(), W->CancelBtn() })
                B->SetVisible(true);
            // A shot given a size lifts the window's least size so that the smaller size can be
            // set.
            if (Width) {
                // The window's least size gives way to the room asked for,
                // as the work area makes it give way.
                W->Constraints()->SetMinWidth(0);
                W->Constraints()->SetMinHeight(0);
            }
            if (Width)
                W->SetClientSize(MulDiv(Width, Dpi, 96), MulDiv(Height, Dpi, 96));
            Page->SetParent(W->MainPanel());
            Page->SetAlign(alClient);
            W->Show();
            Pump();
            Fill();
            Pump();
            SavePicture(W->Handle(), "wizard-page-" + Name + "-" + std::to_string(Dpi) + ".png");
            Testing::ExpectSoundLayout(W, "wizard-page-" + Name + "-" + std::to_string(Dpi));
            // The page is unparented first, so freeing the window leaves it to the Frames list.
            Page->SetParent(nullptr);
            W->Free();
            Pump();
        };
        // Keeps the page in Frames so it is freed at the end of this dpi's pass.
        auto Frame = [&](auto* Page) {
            Frames.push_back(Page);
            return Page;
        };
        Shoot("welcome", u"Photo recovery", Frame(NewDRFrame<TXDRWelcomeFrm>(nullptr, Engine.get())), [] {});
        Shoot("action", u"Select Action", Frame(NewDRFrame<TXDRActionFrm>(nullptr, Engine.get())), [] {});
        auto* Disk = Frame(NewDRFrame<TXDRDiskFrm>(nullptr, Engine.get()));
        Shoot("disk", u"Select Drive", Disk, [&] {
            Disk->RefreshDrivesBtnClick(nullptr);
            Disk->SizeGroupBox()->SetVisible(true);
        });
        // The room an 800 x 600 screen leaves the pages at 144 dpi.
        Shoot(
            "welcome-small", u"Photo recovery", Frame(NewDRFrame<TXDRWelcomeFrm>(nullptr, Engine.get())), [] {}, 532,
            352);
        // The disk page is reused from the shot above, where its drives were already refreshed.
        Shoot(
            "disk-small", u"Select Drive", Disk, [&] { Disk->SizeGroupBox()->SetVisible(true); }, 532, 352);
        Shoot(
            "action-small", u"Select Action", Frame(NewDRFrame<TXDRActionFrm>(nullptr, Engine.get())), [] {}, 532, 352);
        auto* Log = Frame(NewDRFrame<TXDRImageFileFrm>(nullptr, Engine.get()));
        Shoot("image-file", u"Creating memory card image file...", Log, [&] {
            for (const char16_t* Line :
                { u"Source: /dev/sdb1 (Generic Card Reader, 64.00 MB)", u"Target: /home/ann/card.bin",
                    u"Copying the card...", u"Read 67108864 bytes, no errors.", u"The card image file is complete." })
                Log->AddLogLine(NewNotification(New<TXLogStringAspect>(Line)).Get());
        });
        auto* Types = Frame(NewDRFrame<TXDRFileTypesFrm>(nullptr, Engine.get()));
        // The default types are chosen before the shots, and each shot's init data shows them on
        // the page.
        Settings->FileTypes()->SelectDefaults();
        Shoot("file-types", u"Select File Types", Types, [&] { Tell(Types, New<TXDialogInitDataAspect>()); });
        Shoot(
            "file-types-small", u"Select File Types", Types, [&] { Tell(Types, New<TXDialogInitDataAspect>()); }, 532,
            352);

        // The found files: photos with thumbnails, a video, a sound, a
        // file whose kind has no picture.
        auto* Images = Frame(NewDRFrame<TXDRImagesFrm>(nullptr, Engine.get()));
        Images->EnableGroups(true);
        auto FillImages = [&](bool Preview) {
            Tell(Images, New<TXDialogInitDataAspect>());
            // The found files are cleared after the init, so each shot starts from exactly the
            // files added below.
            Engine->DataGear->FoundFiles()->Clear();
            const TColor Skies[] = { 0xE0A050, 0xD08040, 0x60A0F0, 0xC0C0C0, 0xF0B070, 0x9070D0 };
            const TColor Grounds[] = { 0x30A040, 0x207030, 0x2080C0, 0x506070, 0x40B060, 0x303090 };
            for (Integer I = 0; I < 6; ++I) {
                TXDRFileItem* File = AddFile(u"IMG_" + IntToStr(1001 + I) + u".jpg", u".jpg");
                PaintThumbnail(File->Thumbnail(), 160, 120, Skies[I], Grounds[I]);
                File->ImageSize.Create(4000, 3000);
                // Each photo is dated at midday, one day apart.
                File->Created = EncodeDate(2026, 6, Word(10 + I)) + 0.5;
                // The photos lie 4 MiB apart (4194304 bytes), each 12345 bytes longer than the one
                // before.
                File->Blocks()->Add(Int64(I) * 4194304, 2400000 + I * 12345);
                // The fourth photo is left unselected so the shot shows an unchecked item.
                File->Selected = I != 3;
                Found(Images, File);
            }
            for (const auto& [Name, Extension] : std::vector<std::pair<String, String>> { { u"MVI_2001.mov", u".mov" },
                     { u"clip.mp4", u".mp4" }, { u"voice.mp3", u".mp3" }, { u"RAW_0042.nef", u".nef" } }) {
                TXDRFileItem* File = AddFile(Name, Extension);
                File->Blocks()->Add(0, 5000000);
                Found(Images, File);
            }
            auto* Flag = New<TXDRDialogInitPageDataPreviewAspect>();
            Flag->Value = Preview;
            Tell(Images, Flag);
            // No source is open here, so the preview and its label are set by hand, as a selection
            // that can be read would set them.
            if (Preview) {
                // As a selection with a source shows it.
                Images->RecoveredList()->SetSelected(Images->RecoveredList()->Items()->Item(1));
                PaintThumbnail(Images->Preview(), 600, 450, Skies[1], Grounds[1]);
                Images->PreviewImage()->AssignImage(Images->Preview());
                Images->ImageLabel()->SetCaption(u"File size: 2.30 MB, picture 4000x3000");
            }
        };
        Shoot(
            "images", u"Select the files to restore", Images, [&] { FillImages(true); }, 960, 600);
        // The room an 800 x 600 screen leaves the page at 144 dpi: the
        // preview's caption wraps whole rather than end in an ellipsis.
        Shoot(
            "images-small", u"Select the files to restore", Images,
            [&] {
                FillImages(true);
                Pump();
                TXLabel* Caption = Images->Label2();
                // The caption's wrapped height at its width must fit its own height, and its band
                // must end inside its parent.
                EXPECT_LE(WrappedHeight(Caption, Caption->Width()), Caption->Height()) << Dpi << " dpi";
                TControl* Band = Caption->Parent();
                EXPECT_LE(Band->Top() + Band->Height(), Band->Parent()->ClientHeight()) << Dpi << " dpi";
            },
            532, 352);
        Shoot("images-details", u"Select the files to restore", Images, [&] {
            FillImages(false);
            Images->ShowDetailsBtn()->SetChecked(true);
        });
        // The details shot left the list in report view; the thumbnail view is restored for the
        // next shot.
        Images->ShowThnBtn()->SetChecked(true);
        Shoot("scanning", u"Scanning...", Images, [&] { FillImages(false); });
        Shoot("restoring", u"Restoring files...", Frame(NewDRFrame<TXDRRestoringFrm>(nullptr, Engine.get())), [] {});
        auto* Finish = Frame(NewDRFrame<TXDRFinishFrm>(nullptr, Engine.get()));
        Shoot("finish", u"Finished!", Finish,
            [&] { Tell(Finish, New<TXDialogInitFolderAspect>(u"/home/ann/Pictures/Recovered/")); });
        // The pages of this pass are freed before the dpi changes.
        for (TControl* F : Frames)
            F->Free();
        Frames.clear();
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
    }
    Lg()->Streams()->Clear();
}

TEST_F(PageFrames, GalleryOfTheWizardsBoxesAndAbout)
{
    // Searches from the last form to the first for one holding a MessageLabel, taken as the open
    // message box.
    auto FindBox = []() -> TXWinForm* {
        for (Integer I = ::Screen->FormCount() - 1; I >= 0; --I)
            if (auto* F = DynamicCast<TXWinForm>(::Screen->Forms(I)); F && F->FindComponent(u"MessageLabel"))
                return F;
        return nullptr;
    };
    // The player runs each scripted step while a modal box is up, since the box blocks the test
    // until it closes.
    Testing::TModalScript Player;
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        const std::string At = "-" + std::to_string(Dpi) + ".png";
        // Cancelling a scan or a copy asks first; leaving the found files
        // unrestored asks with a check box that enables Exit.
        auto Shoot = [&](const std::string& Name, Integer Expected) {
            return [&, Name, Expected] {
                Application->ProcessMessages();
                TXWinForm* Box = FindBox();
                ASSERT_NE(Box, nullptr);
                SavePicture(Box->Handle(), "wizard-box-" + Name + At);
                Testing::ExpectSoundLayout(Box, "wizard-box-" + Name + At);
                // The modal result set here closes the box and is the value the message box call
                // returns.
                Box->SetModalResult(Expected);
            };
        };
        Player.Start({ Shoot("stop-continue", 7) });
        EXPECT_EQ(XMessageBox(u"Do you really want to stop scanning? The files found so far stay in the list.", u"",
                      IDI_QUESTION, 7, TXCmdStopContinue::StaticClass()),
            7);
        // The check box's state goes in and comes back through Checked.
        bool Checked = true;
        Player.Start({ Shoot("back-exit", 1) });
        EXPECT_EQ(XMessageBoxCheck(u"The found files have not been restored yet. Do you really want to exit?", u"",
                      u"Yes, exit without restoring", IDI_EXCLAMATION, 1, 2, TXCmdBackExit::StaticClass(), Checked),
            1);
        // The title is set so the About dialog has a program name to show, and is cleared after.
        Application->SetTitle(u"Sorvane");
        TOwnedPtr<TXAboutDialog> About(New<TXAboutDialog>(nullptr));
        Player.Start({ [&] {
            Application->ProcessMessages();
            SavePicture(About->Form()->Handle(), "wizard-about" + At);
            Testing::ExpectSoundLayout(About->Form(), "wizard-about" + At);
            // Clicking Close ends the About dialog's modal loop, so Execute below returns.
            About->Form()->CloseBtn()->Click();
        } });
        About->Execute();
        About.reset();
        Application->SetTitle(u"");
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
    }
}
