/*
 * Tests the drive combo box against a fake sysfs tree built in a temporary folder. The tests check
 * which block devices it shows for each set of drive types and in what order, which one it selects
 * by itself, and how wide its open list is. SetUp points the sda2 partition at the device that
 * holds the test program and makes the tree the sysfs root while Scope lives. NewList builds a
 * list that counts its OnChange calls. Gallery saves pictures of a list at 96 and 144 dpi.
 */
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/forms/XShellCtrls.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/win/WindowTree.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "platform/win/tests/FakeSysfsSupport.h"
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace FormsTests;

namespace {

// The fake machine of the drive tests, with the second partition of its
// fixed disk holding the test program.
class DriveList : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        DriveTests::MakeFakeSysfs(Folder / "sys");
        struct stat St { };
        // The folder of the running program is checked with stat, and its device number is written
        // as "major:minor" into sda2's dev file, so the list takes sda2 for the program's disk. A
        // major of 0 means no disk is behind it, and ProgramOnDisk then turns that check off.
        ASSERT_EQ(::stat(std::filesystem::read_symlink("/proc/self/exe").parent_path().c_str(), &St), 0);
        ProgramOnDisk = major(St.st_dev) != 0;
        DriveTests::Put(Folder / "sys" / "block" / "sda" / "sda2" / "dev",
            std::to_string(major(St.st_dev)) + ":" + std::to_string(minor(St.st_dev)));
        // The root scope is made only after the tree is complete. TearDown drops it before the
        // form fixture's own teardown.
        Scope = std::make_unique<TSysfsRootScope>(Folder / "sys");
    }
    void TearDown() override
    {
        Scope.reset();
        TSkinnedFixture::TearDown();
    }
    TXDriveComboBox* NewList(TXDriveTypes Types)
    {
        auto* List = New<TXDriveComboBox>(Form);
        List->SetParent(Form);
        List->SetBounds(8, 8, 360, 22);
        // Changes counts OnChange calls, so the tests see whether the list chose a drive by
        // itself.
        List->OnChange = [this](TObject*) { ++Changes; };
        List->SetDriveTypes(Types);
        List->RebuildDrives();
        return List;
    }
    Testing::TTempFolder Folder;
    std::unique_ptr<TSysfsRootScope> Scope;
    bool ProgramOnDisk = false;
    Integer Changes = 0;
};

std::vector<String> Roots(const std::vector<TDriveEntry>& Drives)
{
    // Roots in the order the drives were given.
    std::vector<String> R;
    for (const TDriveEntry& D : Drives)
        R.push_back(D.Root);
    return R;
}

}

TEST_F(DriveList, CardsComeFirstAndOneIsSelectedNeverTheProgramsDisk)
{
    TXDriveComboBox* List = NewList({ dtUnknown, dtNoRoot, dtRemovable, dtFixed, dtRemote, dtCDROM, dtRAMDISK });
    // The cards come first, with mmcblk0 and sdb each followed by its partition. The loop device
    // and the fixed disk with its partitions follow.
    EXPECT_EQ(Roots(List->ShownDrives()),
        (std::vector<String> { u"/dev/mmcblk0", u"/dev/mmcblk0p1", u"/dev/sdb", u"/dev/sdb1", u"/dev/loop0",
            u"/dev/sda", u"/dev/sda1", u"/dev/sda2" }));
    EXPECT_EQ(List->Items()->Count(), 8);
    if (ProgramOnDisk)
        EXPECT_EQ(List->AllDrives()[size_t(List->ProgramDriveIndex())].Root, u"/dev/sda2");
    // The first card is selected, never the program's sda2, and that selection fires OnChange
    // exactly once.
    EXPECT_EQ(List->SelectedDrive(), u"/dev/mmcblk0");
    EXPECT_EQ(List->Drive(), u"/dev/mmcblk0");
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Testing::U8(List->Items()->Strings(List->ItemIndex())), "SD32G (29.7 GB) /dev/mmcblk0");
}

// The system's disk goes last with its mark, and without a card nothing
// is chosen for the user.
TEST_F(DriveList, TheSystemsDiskIsMarkedLastAndNeverChosen)
{
    // The scope is dropped while the system mounts are added and is made again, so the new root
    // sees them.
    Scope.reset();
    DriveTests::AddSystemMounts(Folder.Path());
    Scope = std::make_unique<TSysfsRootScope>(Folder / "sys");
    TXDriveComboBox* List = NewList({ dtRemovable, dtFixed });
    List->SetSystemMark(u" (system)");
    const std::vector<String> Shown = Roots(List->ShownDrives());
    // Nine entries: the cards and partitions at 0 to 3, loop0 at 4, then dm-0, sda, sda1 and sda2.
    ASSERT_EQ(Shown.size(), 9u);
    EXPECT_EQ(Shown[0], u"/dev/mmcblk0");
    EXPECT_EQ(Shown[4], u"/dev/loop0");
    // dm-0, the mapped root, and the disk under it with its partitions.
    EXPECT_EQ(std::vector<String>(Shown.begin() + 5, Shown.end()),
        (std::vector<String> { u"/dev/dm-0", u"/dev/sda", u"/dev/sda1", u"/dev/sda2" }));
    // The mark goes on the caption of the system's disk, sda at index 6.
    EXPECT_EQ(Testing::U8(List->Items()->Strings(6)), "Fast SSD 512 (476.9 GB) /dev/sda (system)");
    EXPECT_EQ(Testing::U8(List->Items()->Strings(4)), "/home/ann/card.bin (64.0 MB) /dev/loop0");
    EXPECT_EQ(List->SelectedDrive(), u"/dev/mmcblk0");
    // Only fixed drives: none is chosen.
    Changes = 0;
    TXDriveComboBox* Fixed = NewList({ dtFixed });
    // With no card shown, nothing is chosen: index -1, an empty selection, and no OnChange.
    EXPECT_EQ(Fixed->ItemIndex(), -1);
    EXPECT_EQ(Fixed->SelectedDrive(), u"");
    EXPECT_EQ(Changes, 0);
}

TEST_F(DriveList, TheFirstCardOfTheShownKindsIsSelected)
{
    struct TCase {
        const char* Name;
        TXDriveTypes Types;
        std::vector<String> Shown;
    };
    const TCase Cases[] = {
        { "removable drives", { dtRemovable }, { u"/dev/mmcblk0", u"/dev/mmcblk0p1", u"/dev/sdb", u"/dev/sdb1" } },
        // The empty optical drive and the compressed RAM disk are no drives.
        { "optical and RAM", { dtCDROM, dtRAMDISK }, {} },
        { "network drives: none here", { dtRemote }, {} },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case builds its own list, and its counter starts from zero.
        Changes = 0;
        TXDriveComboBox* List = NewList(C.Types);
        EXPECT_EQ(Roots(List->ShownDrives()), C.Shown);
        EXPECT_EQ(List->ItemIndex(), C.Shown.empty() ? -1 : 0);
        EXPECT_EQ(List->SelectedDrive(), C.Shown.empty() ? String() : C.Shown[0]);
        EXPECT_EQ(Changes, C.Shown.empty() ? 0 : 1);
        List->Free();
    }
}

TEST_F(DriveList, ANewDriveTypeFilterRebuildsTheEntries)
{
    TXDriveComboBox* List = NewList({ dtRemovable });
    // The new filter rebuilds the entries by itself, with no RebuildDrives.
    List->SetDriveTypes({ dtFixed });
    EXPECT_EQ(Roots(List->ShownDrives()),
        (std::vector<String> { u"/dev/loop0", u"/dev/sda", u"/dev/sda1", u"/dev/sda2" }));
    EXPECT_EQ(List->SelectedDrive(), u"");
    // After the rebuild nothing is selected, but Drive still answers the card chosen under the old
    // filter.
    EXPECT_EQ(List->Drive(), u"/dev/mmcblk0"); // the last change's
}

TEST_F(DriveList, Gallery)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        auto* Host = New<TForm>(nullptr);
        Host->SetColor(clBtnFace);
        Host->SetBounds(20, 20, 10, 10);
        // Sizes are designed at 96 dpi and scaled with MulDiv: at 144 dpi, 380 becomes 570.
        Host->SetClientSize(MulDiv(380, Dpi, 96), MulDiv(40, Dpi, 96));
        Host->HandleNeeded();
        auto* List = New<TXDriveComboBox>(Host);
        List->SetParent(Host);
        // A negative height sets the character height in pixels.
        List->Font()->SetHeight(-MulDiv(11, Dpi, 96));
        List->SetItemHeight(MulDiv(18, Dpi, 96));
        List->SetBounds(MulDiv(8, Dpi, 96), MulDiv(8, Dpi, 96), MulDiv(364, Dpi, 96), MulDiv(22, Dpi, 96));
        List->SetDriveTypes({ dtRemovable });
        List->RebuildDrives();
        Host->Show();
        Pump();
        SavePicture(Host->Handle(), "drive-list-" + std::to_string(Dpi) + ".png");
        Host->Free();
        // The pump after Free lets the host's destruction finish before the next dpi; the screen
        // is then set back to 96 for the tests that follow.
        Pump();
        ::Screen->SetPixelsPerInch(96);
    }
}

// A narrow box keeps its width; its open list is as wide as the longest
// caption, which shows whole there.
TEST_F(DriveList, TheOpenListIsAsWideAsItsLongestCaption)
{
    // The form is shown so the list can drop down.
    Form->Show();
    TXDriveComboBox* List = NewList({ dtUnknown, dtNoRoot, dtRemovable, dtFixed, dtRemote, dtCDROM, dtRAMDISK });
    List->SetWidth(160);
    ASSERT_GT(List->Items()->Count(), 0);
    Integer Widest = 0;
    for (Integer I = 0; I < List->Items()->Count(); ++I)
        Widest = std::max(Widest, MeasureText(List->Font(), List->Items()->Strings(I)).cx);
    List->SetDroppedDown(true);
    Pump();
    ASSERT_TRUE(List->DroppedDown());
    RECT Open {};
    GetWindowRect(List->ListHandle(), &Open);
    EXPECT_EQ(List->Width(), 160);
    // The open list is at least as wide as the widest caption, and never narrower than the
    // 160-pixel box.
    EXPECT_GE(Open.right - Open.left, std::max<Integer>(Widest, 160));
    List->SetDroppedDown(false);
}
