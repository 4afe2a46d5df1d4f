// Picture rotation on a manual clock: how often each change frequency
// renders and changes the picture, pictures and packs switched off per
// monitor, and dated packs that become packs on their day.
#include "lumeno/tests/DeskEngineFixture.h"
#include "framework/core/XCore.IO.h"
#include "platform/vcl/tests/PumpUntil.h"
#include <gtest/gtest.h>
#include <set>

using namespace Testing;
using namespace LumenoTesting;

namespace {

class Rotation : public DeskEngine {
protected:
    void SetUp() override
    {
        DeskEngine::SetUp();
        Screen.SetMonitors({ Monitor({ 0, 0, 160, 100 }, true) });
        WritePack(Pictures("Sea.wfp"), Plan("Sea", { "Dawn", "Noon", "Dusk" }));
    }
    // Runs Count minutes; answers how often the monitor's picture changed.
    Integer RunMinutes(Integer Count, Integer Monitor = 0)
    {
        Integer Changes = 0;
        String Last = FotoSettings(Monitor)->ActiveImage();
        for (Integer I = 0; I < Count; ++I) {
            Minutes(1);
            const String Now = FotoSettings(Monitor)->ActiveImage();
            if (Now != Last)
                ++Changes;
            Last = Now;
        }
        return Changes;
    }
    // Every picture a monitor showed over Count minutes.
    std::set<std::string> Shown(Integer Count, Integer Monitor)
    {
        std::set<std::string> Seen { StringToUTF8(FotoSettings(Monitor)->ActiveImage()) };
        for (Integer I = 0; I < Count; ++I) {
            Minutes(1);
            Seen.insert(StringToUTF8(FotoSettings(Monitor)->ActiveImage()));
        }
        return Seen;
    }
};

constexpr Integer Day = 24 * 60;

} // namespace

// March 2024 from the 1st, 08:00, to April 1st, 00:00. Every new day
// renders (the calendar shows it), whether the picture changes or not;
// the first minute renders even when nothing is due.
TEST_F(Rotation, RendersThroughAMonthPerFrequency)
{
    struct TCase {
        TXFotoChangeFrequencies Frequency;
        Integer Minutes, Renders, Changes;
    };
    const Integer ToApril = 31 * Day - 8 * 60;
    const TCase Cases[] = {
        { wfMonthly, ToApril, 32, 1 }, // April the 1st
        { wfWeekly, ToApril, 32, 5 }, // the Mondays 4, 11, 18, 25 and April 1st
        { wfDaily, ToApril, 32, 31 },
        { wfHourly, Day, 1 + 24, 24 },
        { wf30min, 6 * 60, 1 + 12, 12 },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(Integer(C.Frequency));
        Clock.SetLocalTime(EncodeDateTime(2024, 3, 1, 8, 0, 30, 0));
        Engine.reset();
        SetUp();
        Prepare();
        FotoSettings(0)->SetFrequency(C.Frequency);
        Fire();
        EXPECT_EQ(Engine->RenderCount, 1);
        EXPECT_FALSE(FotoSettings(0)->ActiveImage().empty());
        EXPECT_EQ(RunMinutes(C.Minutes), C.Changes);
        EXPECT_EQ(Engine->RenderCount, C.Renders);
    }
}

// The pictures follow in pack order and come round again.
TEST_F(Rotation, DueChangesShowTheNextPicture)
{
    Prepare();
    FotoSettings(0)->SetFrequency(wfHourly);
    Fire();
    const String First = FotoSettings(0)->ActiveImage();
    std::vector<std::string> Seen;
    for (Integer I = 0; I < 3; ++I) {
        Minutes(60);
        Seen.push_back(StringToUTF8(FotoSettings(0)->ActiveImage()));
    }
    EXPECT_EQ(Seen.back(), StringToUTF8(First));
    EXPECT_EQ(std::set<std::string>(Seen.begin(), Seen.end()).size(), 3u);
}

// A picture hidden on monitor 1 is skipped there and shown on monitor 0;
// a pack unchecked on monitor 0 never shows there.
TEST_F(Rotation, HiddenPicturesAndUncheckedPacks)
{
    WritePack(Pictures("Hills.wfp"), Plan("Hills", { "Fog", "Rain" }));
    Screen.SetMonitors({ Monitor({ 0, 0, 160, 100 }, true), Monitor({ 160, 0, 320, 100 }, false) });
    Prepare();
    const String Fog = u"<data>Pictures/Hills.wfp!Fog";
    TXFotoDeskIniItem* Hidden = Ini->Desktop()->Fotos()->Add();
    Hidden->SetName(Fog);
    Hidden->SetHiddenOn(1, true);
    const Integer Sea = Headers->IndexOfFile(u"<data>Pictures/Sea.wfp");
    ASSERT_GE(Sea, 0);
    FotoSettings(0)->UnCheckedGroups()->Add(FotoPackKey(Headers->Items(Sea)));
    for (Integer M : { 0, 1 })
        FotoSettings(M)->SetFrequency(wf5min);
    Fire();
    const Integer Span = 5 * 8;
    std::set<std::string> On0 = Shown(Span, 0);
    EXPECT_EQ(On0, (std::set<std::string> { "<data>Pictures/Hills.wfp!Fog", "<data>Pictures/Hills.wfp!Rain" }));

    Clock.Advance(60 * 1000);
    std::set<std::string> On1 = Shown(Span, 1);
    EXPECT_EQ(On1.count(StringToUTF8(Fog)), 0u);
    EXPECT_EQ(On1.size(), 4u);

    // Beyond monitor 7 the hidden set is not asked.
    TXFotoPosition P;
    Headers->AddressToPosition(TextToFotoName(Fog), P);
    String Address;
    EXPECT_TRUE(Engine->IsFotoUsable(9, P, Address));
    EXPECT_FALSE(Engine->IsFotoUsable(1, P, Address));
}

TEST_F(Rotation, AMonitorWhoseOnlyPackIsUncheckedShowsNoPicture)
{
    Prepare();
    FotoSettings(0)->UnCheckedGroups()->Add(FotoPackKey(Headers->Items(0)));
    EXPECT_EQ(Engine->FindFoto(0, u"<data>Pictures/Sea.wfp!Noon", true), u"");
    EXPECT_EQ(Engine->FindFoto(0, u"", false), u"");
    Fire();
    EXPECT_EQ(FotoSettings(0)->ActiveImage(), u"");
    EXPECT_EQ(Engine->RenderCount, 1);
}

TEST_F(Rotation, APackWhoseFileWentIsPassedOver)
{
    WritePack(Pictures("Hills.wfp"), Plan("Hills", { "Fog" }));
    Prepare();
    std::filesystem::remove(Pictures("Sea.wfp"));
    EXPECT_EQ(Engine->FindFoto(0, u"<data>Pictures/Sea.wfp!Noon", true), u"<data>Pictures/Hills.wfp!Fog");
}

// Dated packs: one dated today becomes a pack at the first day's work,
// one dated tomorrow stays dated until the next day begins.
TEST_F(Rotation, DatedPacksTodayAndTomorrow)
{
    WritePack(Pictures("Spring.wft"), Plan("Spring", { "Bud" }).Dated(EncodeDate(2024, 3, 1)));
    WritePack(Pictures("Summer.wft"), Plan("Summer", { "Sun" }).Dated(EncodeDate(2024, 3, 2)));
    Start();
    WaitForCatalogue();
    EXPECT_TRUE(std::filesystem::exists(Pictures("Spring.wfp")));
    EXPECT_FALSE(std::filesystem::exists(Pictures("Spring.wft")));
    EXPECT_TRUE(std::filesystem::exists(Pictures("Summer.wft")));
    ASSERT_EQ(Engine->NewPacks()->Count(), 1);
    EXPECT_EQ(Engine->NewPacks()->Strings(0), u"<data>Pictures/Spring.wfp");
    EXPECT_GE(Headers->IndexOfFile(u"<data>Pictures/Spring.wfp"), 0);
    EXPECT_LT(Headers->IndexOfFile(u"<data>Pictures/Summer.wfp"), 0);

    Minutes(16 * 60 - 1);
    EXPECT_TRUE(std::filesystem::exists(Pictures("Summer.wft")));
    Minutes(1);
    EXPECT_TRUE(std::filesystem::exists(Pictures("Summer.wfp")));
    WaitForCatalogue();
    EXPECT_GE(Headers->IndexOfFile(u"<data>Pictures/Summer.wfp"), 0);
    EXPECT_EQ(Engine->NewPacks()->Count(), 2);

    // Closing the new pictures' window empties the list.
    Engine->HideNewFotos();
    EXPECT_EQ(Engine->NewPacks()->Count(), 0);
}

// The editions engine's report activates at once, also before the day's
// check; while the settings dialog is open the catalogue waits.
TEST_F(Rotation, StoredDownloadsActivateAtOnce)
{
    Start();
    WritePack(Pictures("Autumn.wft"), Plan("Autumn", { "Leaf" }).Dated(EncodeDate(2024, 2, 1)));
    Engine->SettingsOpen = true;
    Engine->PacksRefreshed(nullptr);
    EXPECT_TRUE(std::filesystem::exists(Pictures("Autumn.wfp")));
    EXPECT_TRUE(Engine->PacksAdded);
    EXPECT_LT(Headers->IndexOfFile(u"<data>Pictures/Autumn.wfp"), 0);
    Engine->SettingsOpen = false;
    Engine->RefreshNewPacks();
    EXPECT_FALSE(Engine->PacksAdded);
    WaitForCatalogue();
    EXPECT_GE(Headers->IndexOfFile(u"<data>Pictures/Autumn.wfp"), 0);
}

// Packs fetched into a Pictures folder of a few thousand: the folder is
// read again on the scan thread and the windows answer meanwhile (a
// message posted after the request is handled before the new list is in);
// the new list comes in whole.
TEST_F(Rotation, TheWindowsAnswerWhileALargePicturesFolderIsReadAgain)
{
    Start();
    WaitForCatalogue();
    const Integer Before = Headers->Count();
    // One pack under many names: a link costs far less than a file.
    const Integer Count = Testing::SanitizedBuild ? 1000 : 4000;
    WritePack(Temp / "one.wfp", Plan("One", { "a" }));
    for (Integer I = 0; I < Count; ++I)
        std::filesystem::create_hard_link(Temp / "one.wfp", Pictures(std::to_string(I) + ".wfp"));
    bool Answered = false, AnsweredWhileReading = false;
    HWND Window = AllocateHWnd([&](TMessage& M) {
        if (M.Msg != WM_APP)
            return;
        Answered = true;
        AnsweredWhileReading = Headers->Scanning() && Headers->Count() == Before;
    });
    Engine->PacksRefreshed(nullptr);
    PostMessage(Window, WM_APP, 0, 0);
    WaitForCatalogue();
    DeallocateHWnd(Window);
    EXPECT_TRUE(Answered);
    EXPECT_TRUE(AnsweredWhileReading) << "the message waited for the packs";
    EXPECT_EQ(Headers->Count(), Before + Count);
}

TEST_F(Rotation, RandomChangesShowTheOtherPicture)
{
    std::filesystem::remove(Pictures("Sea.wfp"));
    WritePack(Pictures("Two.wfp"), Plan("Two", { "Left", "Right" }));
    Prepare();
    Headers->SeedRandom(7);
    FotoSettings(0)->SetFrequency(wfHourly);
    FotoSettings(0)->SetRandomImages(true);
    Fire();
    // Each due change picks again when it lands on the picture shown: over
    // many changes both pictures show, each change mostly a real change.
    const Integer Changes = RunMinutes(40 * 60);
    EXPECT_GE(Changes, 25);
}

// The day's work lets waiting messages run first; one of them may end the
// program and free the engine: nothing of it is touched afterwards.
TEST_F(Rotation, AnEngineFreedWhileTheDayWaitsIsLeftAlone)
{
    Start();
    TXFotoDeskEngine* Raw = Engine.get();
    DelayCall(10, [this](TObject*) { Engine.reset(); });
    Clock.Advance(20);
    Raw->ClockDay(nullptr);
    EXPECT_FALSE(Engine);
}

// While the first catalogue is read in the background (as at start), the
// picture chosen before stays: a due change, a render and "next" neither
// empty nor move it; once the list is in, the rotation goes on from it.
TEST_F(Rotation, ThePictureStaysWhileTheFirstCatalogueIsRead)
{
    Start();
    FotoSettings(0)->SetFrequency(wfHourly);
    const String Chosen = FotoSettings(0)->ActiveImage();
    ASSERT_FALSE(Chosen.empty());
    TOwnedPtr<TXFotoPackHeaders> Fresh(New<TXFotoPackHeaders>(static_cast<TComponent*>(nullptr)));
    Fresh->SetTypes(Headers->Types());
    Engine->SetHeaders(Fresh.get());
    // The list comes in through the message loop, which nothing below
    // turns.
    Fresh->ScanAllInBackground();
    Minutes(60);
    EXPECT_EQ(FotoSettings(0)->ActiveImage(), Chosen);
    Engine->RenderWallpaper();
    EXPECT_EQ(FotoSettings(0)->ActiveImage(), Chosen);
    Engine->Command(nullptr, 0, xhtCustom, u"next", u"next", u"");
    EXPECT_EQ(FotoSettings(0)->ActiveImage(), Chosen);
    ASSERT_TRUE(ControlTests::PumpUntil([&] { return !Fresh->Scanning(); }, EventWaitLimit, false));
    Minutes(60);
    EXPECT_NE(FotoSettings(0)->ActiveImage(), Chosen);
    EXPECT_FALSE(FotoSettings(0)->ActiveImage().empty());
    Engine->SetHeaders(Headers.get());
}
