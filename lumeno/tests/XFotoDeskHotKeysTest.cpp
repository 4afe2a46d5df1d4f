// The desktop controls' global hot keys on the headless screen: atoms per
// shortcut, one key for several monitors, keys another program holds, and
// everything given back by Stop.
#include "lumeno/tests/DeskEngineFixture.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/core/XSpark.Lg.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Atoms.h"
#include "platform/win/Input.h"

using namespace LumenoTesting;

namespace {

// The engine's command event lands here: a published method, as the tray
// form's is.
class THotKeyCommandLog : public TComponent {
    X_CLASS(THotKeyCommandLog, TComponent)
public:
    std::vector<std::string>* Commands = nullptr;
    void Cmd(TObject*, Integer Monitor, TXHitType, const String&, const String& Command, const String&)
    {
        Commands->push_back(std::to_string(Monitor) + ":" + Testing::U8(Command));
    }
};

class DeskHotKeys : public DeskEngine {
protected:
    void SetUp() override
    {
        DeskEngine::SetUp();
        Log.reset(New<THotKeyCommandLog>(static_cast<TComponent*>(nullptr)));
        Log->Commands = &Commands;
        TXCommandEvent Event;
        Event.SetMethod({ MethodAddress(THotKeyCommandLog::StaticClass(), u"Cmd"), Log.get() });
        Engine->OnCommand = Event;
    }
    void TearDown() override
    {
        DeskEngine::TearDown();
        Log.reset();
    }
    TXFotoDeskIconItem* Entry(Integer Monitor, const String& Name) const
    {
        return static_cast<TXFotoDeskIconItem*>(
            Ini->Desktop()->Monitors()->Items(Monitor)->DeskIcons()->Controls()->FindByName(Name));
    }
    // Keys set: registered again, as the settings' close does.
    void Rerun()
    {
        Engine->Stop();
        Engine->Run();
    }
    // A press while another program has the keyboard (the screen tells the
    // modifiers), then the posted commands' time.
    void Press(UINT Modifiers, UINT Key)
    {
        TInputEvent Down = TInputEvent::KeyEvent(Key, true);
        Down.Modifiers = Integer(Modifiers);
        PostInput(Down);
        PostInput(TInputEvent::KeyEvent(Key, false));
        Pump();
        Clock.Advance(60);
        Pump();
    }
    static String AtomName(TShortCut Key) { return Application->Title() + u" " + ShortCutToText(Key) + u" Hot Key"; }
    TOwnedPtr<THotKeyCommandLog> Log;
    std::vector<std::string> Commands;
};

const TShortCut CtrlAltN = ShortCut('N', { ssCtrl, ssAlt });
const TShortCut CtrlAltP = ShortCut('P', { ssCtrl, ssAlt });
const TShortCut CtrlAltC = ShortCut('C', { ssCtrl, ssAlt });

}

X_PUBLISHED(THotKeyCommandLog)
{
    X_METHOD(Cmd);
}
X_REGISTER_CLASS(THotKeyCommandLog)

TEST_F(DeskHotKeys, EntriesFollowTheControlsAndOneShortcutOnTwoMonitorsActsOnBoth)
{
    Prepare();
    // Every monitor lists the controls in their order.
    for (Integer M = 0; M < 2; ++M) {
        TXFotoDeskIconCollection* Controls = Ini->Desktop()->Monitors()->Items(M)->DeskIcons()->Controls();
        ASSERT_EQ(Controls->Count(), Engine->HitItems()->Count());
        for (Integer I = 0; I < Controls->Count(); ++I)
            EXPECT_EQ(Controls->Items(I)->GetName(), Engine->HitItems()->Items(I)->DisplayName());
    }
    Entry(0, u"next")->SetHotKey(CtrlAltN);
    Entry(1, u"next")->SetHotKey(CtrlAltN);
    Entry(1, u"toggle_calendar")->SetHotKey(CtrlAltC);
    // Another program holds Ctrl+Alt+P: "prev" keeps working by click only.
    Entry(0, u"prev")->SetHotKey(CtrlAltP);
    // From a hand-made settings file: a bare key, Shift+key and
    // modifiers without a key are never taken from the desktop.
    Entry(0, u"menu")->SetHotKey(ShortCut('Q', {}));
    Entry(0, u"photo")->SetHotKey(ShortCut('W', { ssShift }));
    Entry(0, u"kxr")->SetHotKey(scCtrl | scAlt);
    Screen.SetTakenHotKeys({ { MOD_CONTROL | MOD_ALT, 'P' } });
    Rerun();

    // One atom per shortcut (the entries without one share theirs), one
    // grab per key.
    const ATOM Next = GlobalFindAtomW(AtomName(CtrlAltN));
    ASSERT_GE(Next, MinGlobalAtom);
    EXPECT_EQ(Entry(0, u"next")->Atom, Next);
    EXPECT_EQ(Entry(1, u"next")->Atom, Next);
    EXPECT_EQ(Entry(0, u"toggle_notes")->Atom, Entry(1, u"photo")->Atom);
    EXPECT_NE(Entry(0, u"toggle_notes")->Atom, Next);
    EXPECT_EQ(Screen.GrabbedHotKeys(),
        (std::vector<std::pair<UINT, UINT>> { { MOD_CONTROL | MOD_ALT, 'N' }, { MOD_CONTROL | MOD_ALT, 'C' } }));

    Press(MOD_CONTROL | MOD_ALT, 'N');
    EXPECT_EQ(Commands, (std::vector<std::string> { "0:next", "1:next" }));
    Commands.clear();
    Press(MOD_CONTROL | MOD_ALT, 'C');
    EXPECT_EQ(Commands, (std::vector<std::string> { "1:toggle_calendar" }));
    Commands.clear();
    Press(MOD_CONTROL | MOD_ALT, 'P');
    EXPECT_TRUE(Commands.empty());

    // Stop gives back every key and atom, whatever the settings hold now.
    Entry(0, u"next")->SetHotKey(0);
    Engine->Stop();
    EXPECT_TRUE(Screen.GrabbedHotKeys().empty());
    EXPECT_EQ(GlobalFindAtomW(AtomName(CtrlAltN)), 0);
    EXPECT_EQ(GlobalFindAtomW(AtomName(0)), 0);
    EXPECT_EQ(Entry(1, u"next")->Atom, 0);
    Press(MOD_CONTROL | MOD_ALT, 'N');
    EXPECT_TRUE(Commands.empty());
}

// A monitor no longer connected keeps its entries and keys; what needs
// its windows does nothing there, the rest acts on its settings.
TEST_F(DeskHotKeys, AMonitorNotConnectedTakesOnlyCommandsThatNeedNoWindows)
{
    Ini->Desktop()->Monitors()->Add()->SetDefaults();
    Ini->Desktop()->Monitors()->Add()->SetDefaults();
    Ini->Desktop()->Monitors()->Add()->SetDefaults();
    Prepare();
    ASSERT_EQ(Engine->Monitors()->Count(), 2);
    struct {
        const char16_t* Name;
        char Key;
        const char* Posted; // empty: nothing
    } Cases[] = {
        { u"next", 'N', "" },
        { u"prev", 'P', "" },
        { u"photo", 'F', "" },
        { u"copyright", 'R', "" },
        { u"toggle_calendar", 'C', "2:toggle_calendar" },
        // (not "menu": it would open the settings modally here)
        { u"toggle_notes", 'O', "2:toggle_notes" },
    };
    for (const auto& C : Cases)
        Entry(2, C.Name)->SetHotKey(ShortCut(Word(C.Key), { ssCtrl, ssAlt }));
    Rerun();
    for (const auto& C : Cases) {
        Commands.clear();
        Press(MOD_CONTROL | MOD_ALT, UINT(C.Key));
        EXPECT_EQ(Commands, *C.Posted ? std::vector<std::string> { C.Posted } : std::vector<std::string> {})
            << Testing::U8(C.Name);
    }
}

// After a language change every control's hint is the new text, in the
// same order; the entries take them when the keys are registered again.
TEST_F(DeskHotKeys, HintsFollowALanguageChangeInTheirOrder)
{
    LoadEnglishWords();
    NotifyLanguageListeners();
    Prepare();
    std::vector<String> Names;
    for (Integer I = 0; I < Engine->HitItems()->Count(); ++I)
        Names.push_back(Engine->HitItems()->Items(I)->DisplayName());
    const std::vector<std::pair<Cardinal, String>> German { { 2264926358u, u"N\u00e4chstes Bild" },
        { 2264968566u, u"Voriges Bild" }, { 2264959454u, u"Einstellungen" } };
    const UTF8String Text = MakeWordTableText(German);
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    Stream->WriteBuffer(Text.data(), Int64(Text.size()));
    Stream->SetPosition(0);
    Lg()->Words()->Clear();
    ASSERT_TRUE(LoadWords(Lg()->Words(), Stream.get()));
    NotifyLanguageListeners();
    Rerun();

    ASSERT_EQ(Engine->HitItems()->Count(), Integer(Names.size()));
    for (Integer I = 0; I < Engine->HitItems()->Count(); ++I)
        EXPECT_EQ(Engine->HitItems()->Items(I)->DisplayName(), Names[size_t(I)]);
    const struct {
        const char16_t* Name;
        const char16_t* Hint;
    } Hints[] = { { u"next", u"N\u00e4chstes Bild" }, { u"prev", u"Voriges Bild" }, { u"menu", u"Einstellungen" },
        { u"photo", u"" } };
    for (const auto& H : Hints) {
        EXPECT_EQ(static_cast<TXHitItem*>(Engine->HitItems()->FindByName(H.Name))->Hint(), H.Hint)
            << Testing::U8(H.Name);
        EXPECT_EQ(Entry(1, H.Name)->Hint, H.Hint) << Testing::U8(H.Name);
    }
    Lg()->Words()->Clear();
    LoadEnglishWords();
    NotifyLanguageListeners();
}
