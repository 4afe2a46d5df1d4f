// The editor's load and save through the desktop's own chooser: zenity on
// an X server with openbox, driven by xdotool as a user would (the path
// typed, the overwrite confirmed). Every wait is bounded: zenity runs
// under timeout, and a chooser that never answered makes the test fail.
#include "framework/forms/XSpark.VCL.RichEdit.Frames.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/win/WindowPlacement.h"
#include <filesystem>
#include <fstream>

using namespace ControlTests;
namespace fs = std::filesystem;

namespace {

// Finds the chooser by its title, types Path into it and presses Return;
// with "save", confirms the overwrite question that follows. Keys go only
// to a chooser that is the active window, and every wait asks again until
// its event (the caller's timeout bounds them all): a loaded machine only
// makes the steps slower.
constexpr const char* DriverScript = R"SH(#!/bin/sh
W=$(xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
[ -n "$W" ] || exit 2
shown() { xdotool search --onlyvisible --class zenity 2>/dev/null | grep -qx "$1"; }
# The overwrite question: another window of zenity's that the window
# manager manages (the path's completion list is one it does not).
question() {
    for Q in $(xdotool search --onlyvisible --class zenity 2>/dev/null | grep -vx "$W"); do
        xwininfo -id "$Q" 2>/dev/null | grep -q "Override Redirect State: no" && echo "$Q"
    done | tail -1
}
# Brings window $1 to the front; fails when it is gone.
front() {
    until [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; do
        shown "$1" || return 1
        xdotool windowactivate --sync "$1" 2>/dev/null
        sleep 0.1
    done
}
# Waits about $1 tenths of a second for the shell test "$2".
within() {
    I=0
    while [ "$I" -lt "$1" ]; do
        eval "$2" && return 0
        sleep 0.1
        I=$((I + 1))
    done
    return 1
}
front "$W" || exit 3
if [ "$3" = save ]; then xdotool key ctrl+a; else xdotool key ctrl+l; fi
xdotool type --delay 20 "$2"
if [ "$3" != save ]; then
    # The path's completion may take a Return: again until the chooser goes.
    while front "$W"; do
        xdotool key Return
        within 20 '! shown "$W"' && exit 0
    done
    exit 0
fi
# Saved over an existing file: Return until the question shows, then
# Return there until both are gone.
until [ -n "$(question)" ]; do
    front "$W" || exit 4
    xdotool key Return
    within 50 '[ -n "$(question)" ]'
done
D=$(question)
while front "$D"; do
    xdotool key Return
    within 20 '! shown "$D"' && break
done
within 600 '! shown "$W"'
)SH";

class EditorChoosersX11 : public TX11Suite {
protected:
    void SetUp() override
    {
        StartSession({ "zenity", "openbox", "xdotool", "xwininfo", "timeout" });
        if (IsSkipped())
            return;
        Wm = Testing::StartWindowManager();
        if (!Wm || !Wm->Ready())
            GTEST_SKIP() << "openbox did not come up";
        const fs::path Zenity = Temp / "zenity-bounded";
        std::ofstream(Zenity) << "#!/bin/sh\nexec timeout -k 5 60 zenity \"$@\"\n";
        fs::permissions(Zenity, fs::perms::owner_all);
        std::ofstream(Temp / "drive") << DriverScript;
        // The choosers start in the documents folder: the test's own.
        fs::create_directories(Temp / "config");
        std::ofstream(Temp / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << Temp.Path().string() << "\"\n";
        fs::permissions(Temp / "drive", fs::perms::owner_all);
        TCommonChooser::ChooserProgram() = Zenity.string();
        // A chooser that did not answer falls back to our form: closed at
        // once, and the test fails rather than waits.
        TCommonChooser::OnFallbackShow() = [this](TForm& Form, TEdit&) {
            FellBack = true;
            Form.SetModalResult(mrCancel);
        };

        Form = New<TForm>(nullptr);
        Form->SetBounds(40, 40, 420, 320);
        Bar = New<TXEditorFormatFre>(Form);
        Bar->SetAlign(alTop);
        Bar->SetParent(Form);
        Editor = New<TXEditorFre>(Form);
        Editor->SetAlign(alClient);
        Editor->SetParent(Form);
        Bar->SetNotifier(Editor->EditorNotifier());
        Bar->OpenDlg()->SetTitle(u"Load a note");
        Bar->SaveDlg()->SetTitle(u"Save the note");
        Form->Show();
        Session->PumpUntil([&] { return IsWindowVisible(Form->Handle()); });
    }
    void TearDown() override
    {
        FreeAndNil(Form);
        TCommonChooser::ChooserProgram() = "zenity";
        TCommonChooser::OnFallbackShow() = nullptr;
        Session.reset();
        Wm.reset();
    }
    // Runs Action while the driver types Path into the chooser titled Title.
    void Drive(const std::string& Title, const fs::path& Path, const char* Mode, TBasicAction* Action)
    {
        Testing::TChildProcess Driver({ "timeout", "60", (Temp / "drive").string(), Title, Path.string(), Mode });
        ASSERT_TRUE(Driver.Started());
        Action->Execute();
        EXPECT_EQ(Driver.Wait(), 0) << "the driver did not finish with the chooser";
        EXPECT_FALSE(FellBack) << "zenity did not answer in time";
    }

    Testing::TTempFolder Temp;
    Testing::TScopedEnv Config { "XDG_CONFIG_HOME", (Temp / "config").string() };
    std::unique_ptr<Testing::TBesideProgram> Wm;
    TForm* Form = nullptr;
    TXEditorFormatFre* Bar = nullptr;
    TXEditorFre* Editor = nullptr;
    bool FellBack = false;
};

}

TEST_F(EditorChoosersX11, ZenityLoadsAndSavesTheEditorsText)
{
    const fs::path Note = Temp / "a note.rtf";
    std::ofstream(Note) << "{\\rtf1 from {\\b disk}}";
    Drive("Load a note", Note, "load", Bar->actLoad());
    EXPECT_EQ(Editor->Editor()->Text(), u"from disk");

    // Saved over an existing file: the question is confirmed.
    const fs::path Target = Temp / "saved.rtf";
    std::ofstream(Target) << "old";
    Editor->SetText(u"{\\rtf1 written {\\i back}}");
    Drive("Save the note", Target, "save", Bar->actSave());
    std::ifstream In(Target);
    const std::string Saved((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_NE(Saved.find("written"), std::string::npos) << Saved;
    EXPECT_EQ(TXEditorFormatFre::LastSaveDir(), UTF8ToString(Temp.Path().string()));
}
