#include "lumeno/tests/LumenoTestSupport.h"
#include "framework/core/XCore.Errors.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/PumpUntil.h"
#include "platform/win/WinApi.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Testing;
using namespace LumenoTesting;

namespace {

class FotoPackHeaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        Headers.reset(New<TXFotoPackHeaders>(static_cast<TComponent*>(nullptr)));
        Headers->SetTypes(AllTypes);
    }

    std::string Pictures() const { return (Temp / "data" / "Pictures").string(); }
    String Names() const
    {
        String Out;
        for (Integer I = 0; I < Headers->Count(); ++I)
            Out += Headers->Items(I)->TitleText + u";";
        return Out;
    }

    static constexpr TXFotoPackTypes AllTypes = 0x7FE;
    TTempFolder Temp { "lumeno-headers" };
    TScopedAppFolders Folders { Temp.File("program") + u"/", Temp.File("data") + u"/" };
    TOwnedPtr<TXFotoPackHeaders> Headers;
};

} // namespace

TEST_F(FotoPackHeaders, ScanSortsNewestFirstThenByTitle)
{
    const std::string P = Pictures();
    WritePack(P + "/b.wfp", Plan("beta", { "1" }).Dated(EncodeDate(2024, 5, 1)));
    WritePack(P + "/a.wfp", Plan("Alpha", { "1" }).Dated(EncodeDate(2024, 5, 1) + 0.75));
    WritePack(P + "/c.wfp", Plan("Gamma", { "1" }).Dated(EncodeDate(2024, 6, 1)));
    WritePack(P + "/Sub/d.wfl", Plan("Delta", { "/x.jpg" }).WithType(fpList));
    // Left out: a refused header, a type outside Types, no pack at all.
    WritePack(P + "/e.wfp", Plan("Refused", { "1" }).Refused());
    WritePack(P + "/f.wfp", Plan("None").WithType(fpNone));
    WriteFileBytes(P + "/g.wfp", Bytes(100, 'x'));
    WritePack(P + "/h.wft", Plan("Dated"));
    Headers->SetTypes(DefaultFotoPackTypes);
    Headers->ScanAll(nullptr);
    EXPECT_EQ(Names(), u"Gamma;Alpha;beta;Delta;");
    EXPECT_EQ(GetXErrorCode(), 0);
    const Integer Delta = 3;
    EXPECT_EQ(Headers->Items(Delta)->FileName, u"<data>Pictures/Sub/d.wfl");
    EXPECT_EQ(Headers->Items(Delta)->FoundFileName, S(P + "/Sub/d.wfl"));
    EXPECT_EQ(Headers->IndexOfFile(u"<data>Pictures/Sub/d.wfl"), Delta);
    EXPECT_EQ(Headers->IndexOfFoundFile(S(P + "/Sub/d.wfl")), Delta);
    EXPECT_EQ(Headers->IndexOfFile(u"<data>Pictures/Sub/D.wfl"), -1);
}

TEST_F(FotoPackHeaders, PortableModeListsEachPackOnce)
{
    TScopedAppFolders Portable(Temp.File("data") + u"/", Temp.File("data") + u"/");
    WritePack(Pictures() + "/Sea.wfp", Plan("Sea", { "1" }));
    Headers->ScanAll(nullptr);
    ASSERT_EQ(Headers->Count(), 1);
    EXPECT_EQ(Headers->Items(0)->FileName, u"<exe>Pictures/Sea.wfp");
}

TEST_F(FotoPackHeaders, NextAndPreviousSkipEmptyPacksAndWrap)
{
    const std::string P = Pictures();
    WritePack(P + "/A.wfp", Plan("A", { "a0", "a1", "a2" }).Dated(3));
    WritePack(P + "/B.wfp", Plan("B").Dated(2));
    WritePack(P + "/C.wfp", Plan("C", { "c0", "c1" }).Dated(1));
    Headers->ScanAll(nullptr);
    ASSERT_EQ(Names(), u"A;B;C;");
    const struct {
        TXFotoPosition From;
        bool Next;
        TXFotoPosition To;
    } Cases[] = {
        { { 0, 2 }, true, { 2, 0 } },
        { { 2, 1 }, true, { 0, 0 } },
        { { 0, 0 }, true, { 0, 1 } },
        { { 2, 0 }, false, { 0, 2 } },
        { { 0, 0 }, false, { 2, 1 } },
        { { 1, 0 }, true, { 2, 0 } },
        { { 1, 0 }, false, { 0, 2 } },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(
            std::to_string(C.From.PackIndex) + "," + std::to_string(C.From.FotoIndex) + (C.Next ? " next" : " prev"));
        TXFotoPosition P = C.From;
        EXPECT_TRUE(C.Next ? Headers->NextPosition(P) : Headers->PrevPosition(P));
        EXPECT_TRUE(SameFotoPosition(P, C.To)) << P.PackIndex << "," << P.FotoIndex;
    }
    EXPECT_EQ(Headers->NextAddress(u"<data>Pictures/A.wfp!a2"), u"<data>Pictures/C.wfp!c0");
    EXPECT_EQ(Headers->PrevAddress(u"<data>Pictures/A.wfp!A0"), u"<data>Pictures/C.wfp!c1");
    // An address of a pack no longer there is position (0, 0).
    TXFotoPosition Gone { 5, 5 };
    Headers->AddressToPosition(TextToFotoName(u"<data>Pictures/Gone.wfp!x"), Gone);
    EXPECT_TRUE(SameFotoPosition(Gone, { 0, 0 }));
    TXFotoName Name { u"x", u"y" };
    Headers->PositionToName({ 1, 0 }, Name);
    EXPECT_TRUE(IsFotoNameEmpty(Name));
    for (int I = 0; I < 50; ++I) {
        TXFotoPosition R;
        Headers->RandomPosition(R);
        ASSERT_TRUE(R.PackIndex >= 0 && R.PackIndex < 3);
        ASSERT_TRUE(R.FotoIndex >= 0 && R.FotoIndex < std::max(Headers->Items(R.PackIndex)->FotoNameCount(), 1));
    }
}

TEST_F(FotoPackHeaders, OnlyPackWithPictures)
{
    WritePack(Pictures() + "/A.wfp", Plan("A", { "a0", "a1" }));
    Headers->ScanAll(nullptr);
    TXFotoPosition P { 0, 1 };
    EXPECT_FALSE(Headers->NextPosition(P));
    EXPECT_EQ(P.FotoIndex, -1);
    EXPECT_TRUE(Headers->NextPosition(P));
    EXPECT_TRUE(SameFotoPosition(P, { 0, 0 }));
    EXPECT_TRUE(Headers->PrevPosition(P));
    EXPECT_TRUE(SameFotoPosition(P, { 0, 1 }));
    EXPECT_EQ(Headers->NextAddress(u"<data>Pictures/A.wfp!a1"), u"");
    Headers->Clear();
    EXPECT_EQ(Headers->NextAddress(u"<data>Pictures/A.wfp!a1"), u"");
    EXPECT_EQ(Headers->HeaderOfAddress(u"<data>Pictures/A.wfp!a1"), nullptr);
}

TEST_F(FotoPackHeaders, InstalledPackIds)
{
    const std::string P = Pictures();
    WritePack(P + "/Sea.wfp", Plan("1", { "1" }).WithType(fpFoto).Dated(5));
    WritePack(P + "/Id.wfp", Plan("2", { "1" }).WithType(fpLumeno).Dated(4).WithID("pack-7"));
    WritePack(P + "/D.wfp", Plan("3").WithType(fpDFoto).Dated(3));
    WritePack(P + "/F.wfl", Plan("4").WithType(fpList).Dated(2));
    Headers->ScanAll(nullptr);
    EXPECT_EQ(Headers->InstalledPackIds(), u"Pictures/Sea;pack-7;;");
}

TEST_F(FotoPackHeaders, ListsThePackThumbnails)
{
    WritePack(Pictures() + "/Sea.wfp", Plan("Sea", { "Dawn", "Dusk" }));
    Headers->ScanAll(nullptr);
    TOwnedPtr<TXImageCollection> Images(New<TXImageCollection>(static_cast<TPersistent*>(nullptr)));
    Headers->ListPackThumbnails(S(Pictures() + "/Sea.wfp"), Images.get());
    ASSERT_EQ(Images->Count(), 2);
    EXPECT_EQ(Images->Items(1)->GetName(), u"!Dusk");
    EXPECT_EQ(TextOf(Images->Items(1)->ImageData()->DataStream()), "thn:Dusk");
    Headers->ListPackThumbnails(u"/no/such.wfp", Images.get());
    EXPECT_EQ(Images->Count(), 2);
}

TEST_F(FotoPackHeaders, DatedPacksBecomePacksOnTheirDay)
{
    const std::string P = Pictures();
    const TDateTime Today = EncodeDate(2025, 3, 10);
    WritePack(P + "/Today.wft", Plan("today").Dated(Today + 0.9));
    WritePack(P + "/Tomorrow.wft", Plan("tomorrow").Dated(Today + 1));
    WriteFileBytes(P + "/Broken.wft", Bytes(10, 'x'));
    // An installed pack of the same name is replaced in one step.
    WritePack(P + "/Today.wfp", Plan("old"));
    struct stat Before { };
    ASSERT_EQ(::stat((P + "/Today.wft").c_str(), &Before), 0);
    TOwnedPtr<TStringList> Activated = MakeOwned<TStringList>();
    ActivateDatedPacks(S(P), Today, Activated.get());
    EXPECT_EQ(Activated->Text(), u"Today.wfp\r\n");
    struct stat After { };
    ASSERT_EQ(::stat((P + "/Today.wfp").c_str(), &After), 0);
    EXPECT_EQ(After.st_ino, Before.st_ino);
    EXPECT_FALSE(std::filesystem::exists(P + "/Today.wft"));
    EXPECT_TRUE(std::filesystem::exists(P + "/Tomorrow.wft"));
    EXPECT_TRUE(std::filesystem::exists(P + "/Broken.wft"));
    Activated->Clear();
    ActivateDatedPacks(S(P), Today + 1, Activated.get());
    EXPECT_EQ(Activated->Text(), u"Tomorrow.wfp\r\n");
}

// A Pictures folder of 100,000 packs, each with a title and date of its
// own, is catalogued in the background in time that follows the number of
// files (a generous wall bound: 60 s; the figure is printed), and the
// message loop answers meanwhile: a message posted once the scan started
// is handled before its list is in.
TEST_F(FotoPackHeaders, ManyPacksAreCataloguedInTheBackgroundWhileMessagesAreHandled)
{
    const std::string P = Pictures();
    std::filesystem::create_directories(P);
    const Integer Count = Testing::SanitizedBuild ? 2000 : 100000;
    // A hundred packs of their own, each given many names: a link costs
    // the fixture far less than writing the file again.
    {
        TOwnedPtr<TXFotoPack> Pack = MakePack(Plan("title", { "1" }));
        for (Integer I = 0; I < 100; ++I) {
            Pack->Header()->Title()->SetText(9, S("pack " + std::to_string(I)));
            Pack->Header()->SetPackDate(EncodeDate(2020, 1, 1) + (I * 37) % 100);
            ASSERT_TRUE(SaveFotoPackFile(Temp.File("kind" + std::to_string(I) + ".wfp"), Pack.get()));
        }
    }
    for (Integer I = 0; I < Count; ++I)
        std::filesystem::create_hard_link(Temp / ("kind" + std::to_string(I % 100) + ".wfp"),
            P + "/" + std::to_string(I) + ".wfp");

    bool HandledWhileScanning = false;
    Integer Scanned = 0;
    HWND Window = AllocateHWnd([&](TMessage& M) {
        if (M.Msg == WM_APP)
            HandledWhileScanning = Headers->Scanning();
    });
    Headers->OnScanned = [&](TObject*) { ++Scanned; };
    const auto Start = std::chrono::steady_clock::now();
    Headers->ScanAllInBackground();
    PostMessage(Window, WM_APP, 0, 0);
    ASSERT_TRUE(ControlTests::PumpUntil([&] { return Scanned > 0; }, Testing::EventWaitLimit, false));
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    DeallocateHWnd(Window);
    std::printf("%d packs catalogued in %.2f s\n", int(Count), Seconds);
    EXPECT_TRUE(HandledWhileScanning);
    EXPECT_EQ(Scanned, 1);
    ASSERT_EQ(Headers->Count(), Count);
    if (!Testing::SanitizedBuild)
        EXPECT_LT(Seconds, 60.0);
    for (Integer I = 1; I < Count; ++I)
        ASSERT_LE(CompareFotoPackHeaders(Headers->Items(I - 1), Headers->Items(I)), 0) << I;
    EXPECT_GE(Headers->IndexOfFile(u"<data>Pictures/99.wfp"), 0);
}

// A folder's progress moves as its packs are read, not all at once after
// the last: the calling thread, one of the readers, sees it grow between
// its packs, and the step ends at the number of packs.
TEST_F(FotoPackHeaders, AFolderScanMovesItsProgressAsThePacksAreRead)
{
    const std::string P = Pictures();
    std::filesystem::create_directories(P);
    const Integer Count = 1000;
    WritePack(Temp / "one.wfp", Plan("one", { "1" }));
    for (Integer I = 0; I < Count; ++I)
        std::filesystem::create_hard_link(Temp / "one.wfp", P + "/" + std::to_string(I) + ".wfp");
    TOwnedPtr<TXProgress> Progress(New<TXProgress>(static_cast<TXProgress*>(nullptr)));
    TOwnedPtr<TXFotoPackHeaderList> List(New<TXFotoPackHeaderList>());
    const std::thread::id Caller = std::this_thread::get_id();
    std::vector<Cardinal> Seen;
    const bool Read =
        ReadFotoPackFolder({ u"<data>Pictures/", S(P + "/") }, AllTypes, 9, List.get(), Progress.get(), [&] {
            if (std::this_thread::get_id() == Caller)
                Seen.push_back(Progress->Position());
            return false;
        });
    ASSERT_TRUE(Read);
    EXPECT_EQ(List->Count(), Count);
    EXPECT_EQ(Progress->Max(), Cardinal(Count));
    EXPECT_EQ(Progress->Position(), Cardinal(Count));
    ASSERT_FALSE(Seen.empty());
    EXPECT_TRUE(std::is_sorted(Seen.begin(), Seen.end()));
    EXPECT_TRUE(std::any_of(Seen.begin(), Seen.end(), [&](Cardinal At) { return At > 0 && At < Cardinal(Count); }))
        << "the progress stood at " << Seen.back() << " until the reading ended";
}

// The background scan gives the list the scan in place gives; one asked
// for while a scan runs follows it (each list installed whole, one scan at
// a time); a scan in place takes the place of one that runs (OnScanned
// once); a catalogue freed while it scans stops the scan.
TEST_F(FotoPackHeaders, ABackgroundScanGivesTheListOfTheScanInPlace)
{
    const std::string P = Pictures();
    for (int I = 0; I < 300; ++I)
        WritePack(P + "/" + std::to_string(I % 7) + "/" + std::to_string(I) + ".wfp",
            Plan("Pack " + std::to_string(I % 50), { "1" }).Dated(EncodeDate(2024, 1, 1) + I % 11));
    WritePack(P + "/e.wfp", Plan("Refused", { "1" }).Refused());
    WriteFileBytes(P + "/g.wfp", Bytes(100, 'x'));
    auto Listed = [&] {
        String Out;
        for (Integer I = 0; I < Headers->Count(); ++I)
            Out += Headers->Items(I)->TitleText + u"|" + Headers->Items(I)->FileName + u"|" +
                Headers->Items(I)->FoundFileName + u";";
        return Out;
    };
    Headers->ScanAll(nullptr);
    const String InPlace = Listed();
    ASSERT_EQ(Headers->Count(), 300);
    Integer Scanned = 0;
    Headers->OnScanned = [&](TObject*) { ++Scanned; };
    auto WaitForScan = [&] {
        ASSERT_TRUE(ControlTests::PumpUntil([&] { return !Headers->Scanning(); }, Testing::EventWaitLimit, false));
        // Nothing more is handed over afterwards.
        Application->ProcessMessages();
    };

    // The old list stays until the new one is in, and comes with its
    // look-ups by name.
    Headers->ScanAllInBackground();
    EXPECT_TRUE(Headers->Catalogued());
    EXPECT_EQ(Headers->Count(), 300);
    WaitForScan();
    EXPECT_EQ(Listed(), InPlace);
    EXPECT_EQ(Scanned, 1);
    for (Integer I = 0; I < Headers->Count(); ++I) {
        EXPECT_EQ(Headers->IndexOfFile(Headers->Items(I)->FileName), I);
        EXPECT_EQ(Headers->IndexOfFoundFile(Headers->Items(I)->FoundFileName), I);
    }
    EXPECT_EQ(Headers->IndexOfFile(u"<data>Pictures/e.wfp"), -1);

    Scanned = 0;
    Headers->ScanAllInBackground();
    Headers->ScanAllInBackground();
    Headers->ScanAllInBackground();
    ASSERT_TRUE(ControlTests::PumpUntil([&] { return Scanned > 0; }, Testing::EventWaitLimit, false));
    EXPECT_EQ(Scanned, 1);
    EXPECT_TRUE(Headers->Scanning()) << "the requests made meanwhile have a scan of their own";
    EXPECT_EQ(Listed(), InPlace);
    WaitForScan();
    EXPECT_EQ(Scanned, 2);
    EXPECT_EQ(Listed(), InPlace);

    Scanned = 0;
    Headers->ScanAllInBackground();
    Headers->ScanAll(nullptr);
    EXPECT_EQ(Scanned, 1);
    EXPECT_FALSE(Headers->Scanning());
    WaitForScan();
    EXPECT_EQ(Scanned, 1);
    EXPECT_EQ(Listed(), InPlace);

    // A first scan in the background: not catalogued until it is in.
    Headers.reset(New<TXFotoPackHeaders>(static_cast<TComponent*>(nullptr)));
    Headers->SetTypes(AllTypes);
    Headers->OnScanned = [&](TObject*) { ++Scanned; };
    Scanned = 0;
    Headers->ScanAllInBackground();
    EXPECT_FALSE(Headers->Catalogued());
    Headers.reset();
    Application->ProcessMessages();
    EXPECT_EQ(Scanned, 0);
}

// Each background scan runs its caller's step once its list is in: a
// request made while a scan runs is answered by the scan that follows,
// which reads what changed meanwhile; the steps run in the order asked,
// each seeing its own list; a step whose owner went does not run, nor
// does any after a step that frees the catalogue; a scan in place answers
// every request waiting.
TEST_F(FotoPackHeaders, EachBackgroundScanRunsItsStepsOnceItsListIsIn)
{
    const std::string P = Pictures();
    for (int I = 0; I < 200; ++I)
        WritePack(P + "/" + std::to_string(I) + ".wfp", Plan("Pack " + std::to_string(I), { "1" }));
    std::vector<std::string> Log;
    auto Owner = std::make_shared<bool>(true);
    auto Step = [&](std::string Name) {
        return [&Log, this, Name] { Log.push_back(Name + ":" + std::to_string(Headers->Count())); };
    };
    auto WaitForSteps = [&](size_t Count) {
        ASSERT_TRUE(ControlTests::PumpUntil([&] { return Log.size() >= Count; }, Testing::EventWaitLimit, false));
        ASSERT_TRUE(ControlTests::PumpUntil([&] { return !Headers->Scanning(); }, Testing::EventWaitLimit, false));
        Application->ProcessMessages();
    };

    Headers->ScanAllInBackground(Owner, Step("first"));
    // Asked for while the first reads: a pack added now is in the list of
    // the scan that answers it.
    WritePack(P + "/new.wfp", Plan("New", { "1" }));
    auto Gone = std::make_shared<bool>(true);
    Headers->ScanAllInBackground(Owner, Step("second"));
    Headers->ScanAllInBackground(Gone, Step("owner gone"));
    Headers->ScanAllInBackground(Owner, Step("third"));
    Gone.reset();
    EXPECT_TRUE(Log.empty()) << "no step runs before its list is in";
    WaitForSteps(3);
    ASSERT_EQ(Log.size(), 3u);
    EXPECT_TRUE(Log[0] == "first:200" || Log[0] == "first:201") << Log[0];
    EXPECT_EQ(Log[1], "second:201");
    EXPECT_EQ(Log[2], "third:201");

    // A step that frees the catalogue ends the round.
    Log.clear();
    Headers->ScanAllInBackground(Owner, [&] {
        Log.push_back("frees");
        Headers.reset();
    });
    Headers->ScanAllInBackground(Owner, Step("after the free"));
    ASSERT_TRUE(ControlTests::PumpUntil([&] { return !Headers; }, Testing::EventWaitLimit, false));
    Application->ProcessMessages();
    EXPECT_EQ(Log, std::vector<std::string> { "frees" });

    // A scan in place answers the running scan's requests and the waiting
    // ones, at once.
    Headers.reset(New<TXFotoPackHeaders>(static_cast<TComponent*>(nullptr)));
    Headers->SetTypes(AllTypes);
    Log.clear();
    Headers->ScanAllInBackground(Owner, Step("running"));
    Headers->ScanAllInBackground(Owner, Step("waiting"));
    Headers->ScanAll(nullptr);
    EXPECT_EQ(Log, (std::vector<std::string> { "running:201", "waiting:201" }));
    EXPECT_FALSE(Headers->Scanning());
    Application->ProcessMessages();
    EXPECT_EQ(Log.size(), 2u);
}
