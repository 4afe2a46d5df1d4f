/*
 * Checks the find dialog's settings and events, and the file and colour choosers, which run an
 * external chooser program and read its printed answer. The Choosers fixture puts a shell script
 * in that program's place: it writes each argument on its own line to the file STUB_ARGS names,
 * prints STUB_ANSWER and exits with STUB_CODE. A test sets answer and exit code through Run and
 * reads the arguments back with RecordedArgs. Exit code 255, or ForceFallback, sends a chooser to
 * its own form, which OnFallbackShow lets a test fill in; TearDown puts those globals back.
 */
#include "platform/vcl/Dialogs.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/win/Input.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowTree.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

TEST(FindDialog, HoldsItsSearchAndRunsItsEventsSafely)
{
    auto* Dialog = New<TFindDialog>(nullptr);
    EXPECT_TRUE(Dialog->Options().Contains(frDown));
    EXPECT_FALSE(Dialog->Execute());
    Dialog->SetFindText(u"needle");
    // SetOptions replaces the whole set, so frDown, on by default, is gone.
    Dialog->SetOptions({ frMatchCase, frWholeWord });
    EXPECT_EQ(Dialog->FindText(), u"needle");
    EXPECT_FALSE(Dialog->Options().Contains(frDown));
    EXPECT_TRUE(Dialog->Options().Contains(frWholeWord));

    int Found = 0;
    Dialog->OnFind = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Dialog);
        ++Found;
    };
    Dialog->Find();
    EXPECT_EQ(Found, 1);
    // A close handler that frees the dialog: nothing freed is touched.
    bool Closed = false;
    // The handler frees the dialog itself, so the test does not free it afterwards.
    Dialog->OnClose = [&](TObject* Sender) {
        Closed = true;
        static_cast<TFindDialog*>(Sender)->Free();
    };
    Dialog->CloseDialog();
    EXPECT_TRUE(Closed);
}

namespace {

// A stand-in for zenity: records its arguments, one per line, prints the
// answer it is given and exits with the code it is given.
class Choosers : public testing::Test {
protected:
    void SetUp() override
    {
        const auto Stub = Temp / "zenity stub";
        std::ofstream(Stub) << "#!/bin/sh\n"
                               "for A in \"$@\"; do printf '%s\\n' \"$A\"; done > \"$STUB_ARGS\"\n"
                               "printf '%s\\n' \"$STUB_ANSWER\"\n"
                               "exit \"$STUB_CODE\"\n";
        // owner_all makes the script executable; without it the chooser could not run it.
        std::filesystem::permissions(Stub, std::filesystem::perms::owner_all);
        TCommonChooser::ChooserProgram() = Stub.string();
        std::filesystem::create_directories(Temp / "config");
        std::filesystem::create_directories(Temp / "my docs");
        // user-dirs.dirs names the documents folder, where a chooser given no folder starts; the
        // folder's name holds a space.
        std::ofstream(Temp / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << Documents << "\"\n";
    }
    void TearDown() override
    {
        TCommonChooser::ChooserProgram() = "zenity";
        TCommonChooser::OnFallbackShow() = nullptr;
        TCommonChooser::ForceFallback() = false;
    }
    // Runs Dialog against the stub answering Answer with exit code Code.
    bool Run(TCommonChooser* Dialog, const std::string& Answer, int Code)
    {
        // The answer and exit code are set only for the length of Execute.
        Testing::TScopedEnv A("STUB_ANSWER", Answer), C("STUB_CODE", std::to_string(Code));
        return Dialog->Execute();
    }
    std::vector<std::string> RecordedArgs() const
    {
        // Each line is one argument as the script wrote it, so an argument with spaces or a
        // leading dash stays one entry.
        std::ifstream In(Temp / "args");
        std::vector<std::string> Args;
        for (std::string Line; std::getline(In, Line);)
            Args.push_back(Line);
        return Args;
    }

    // Temp is declared first, so it exists before Documents and the environment values built from
    // its path, and is removed only after they are restored.
    Testing::TTempFolder Temp;
    Testing::TScopedEnv Display { "DISPLAY", ":stub" };
    const std::string Documents = (Temp / "my docs").string();
    Testing::TScopedEnv Config { "XDG_CONFIG_HOME", (Temp / "config").string() };
    Testing::TScopedEnv Args { "STUB_ARGS", (Temp / "args").string() };
};

} // namespace

TEST_F(Choosers, ZenityGetsOneArgumentPerSetting)
{
    // A chooser without a title of its own has the program's.
    const String OldTitle = Application->Title();
    Application->SetTitle(u"Probe Program");
    auto* Open = New<TOpenDialog>(nullptr);
    auto* Save = New<TSaveDialog>(nullptr);
    auto* Color = New<TColorDialog>(nullptr);
    struct TCase {
        std::function<TCommonChooser*()> Make;
        std::vector<std::string> Expected;
    };
    const TCase Cases[] = {
        // No folder given: the documents folder; the chosen filter first.
        { [&] {
             Open->SetFilter(u"Text (*.txt)|*.txt|Pictures|*.png;*.jpg|All|*");
             Open->SetFilterIndex(2);
             return Open;
         },
            { "--file-selection", "--title=Probe Program", "--filename=" + Documents + "/",
                "--file-filter=Pictures | *.png *.jpg", "--file-filter=Text (*.txt) | *.txt",
                "--file-filter=All | *" } },
        // Spaces and a leading "-" stay inside their one argument.
        { [&] {
             Save->SetInitialDir(S("/my files"));
             Save->SetFileName(u"-rf notes");
             Save->SetTitle(u"--help me");
             Save->SetOptions({ ofOverwritePrompt });
             return Save;
         },
            { "--file-selection", "--save", "--confirm-overwrite", "--title=--help me",
                "--filename=/my files/-rf notes" } },
        { [&] {
             // TColor keeps red in the low byte: 0x0080FF is red FF, green 80, blue 00, sent as
             // #FF8000.
             Color->SetColor(0x0080FF);
             return Color;
         },
            { "--color-selection", "--title=Probe Program", "--color=#FF8000" } },
    };
    for (const TCase& Case : Cases) {
        TCommonChooser* Dialog = Case.Make();
        // Exit code 1 is a cancel; only the recorded arguments matter here.
        Run(Dialog, "", 1);
        EXPECT_EQ(RecordedArgs(), Case.Expected) << StringToUTF8(Dialog->ClassName());
    }
    Application->SetTitle(OldTitle);
    Open->Free();
    Save->Free();
    Color->Free();
}

TEST_F(Choosers, AnswersAreTakenCancelKeepsAndNoDisplayFallsBack)
{
    auto* Save = New<TSaveDialog>(nullptr);
    Save->SetDefaultExt(u"txt");
    Save->SetFileName(u"old.txt");
    // Exit code 1 means no choice, so the printed path is ignored and the old name stays.
    EXPECT_FALSE(Run(Save, "/tmp/ignored", 1));
    EXPECT_EQ(Save->FileName(), u"old.txt");
    // DefaultExt is added only when the answer has no extension: /tmp/a b/-new becomes /tmp/a
    // b/-new.txt, while /tmp/x.log keeps its own.
    EXPECT_TRUE(Run(Save, "/tmp/a b/-new", 0));
    EXPECT_EQ(Save->FileName(), S("/tmp/a b/-new.txt"));
    EXPECT_TRUE(Run(Save, "/tmp/x.log", 0));
    EXPECT_EQ(Save->FileName(), S("/tmp/x.log"));

    auto* Color = New<TColorDialog>(nullptr);
    // Answers are read with red into the low byte: rgb(10,20,30) gives 0x1E140A, the alpha of rgba
    // is dropped, and hex digits may be of either case.
    const std::pair<std::string, Integer> Answers[] = {
        { "rgb(10,20,30)", 0x1E140A },
        { "rgba(255,0,128,0.5)", 0x8000FF },
        { "#a0B0c0", 0xC0B0A0 },
    };
    for (const auto& [Answer, Expected] : Answers) {
        EXPECT_TRUE(Run(Color, Answer, 0)) << Answer;
        EXPECT_EQ(Color->Color(), Expected) << Answer;
    }

    // zenity without a display exits with another code: our own form asks.
    Integer Shown = 0;
    // The fallback edit starts with the current colour as upper-case hex, here the last answer's.
    TCommonChooser::OnFallbackShow() = [&](TForm& Form, TEdit& Edit) {
        ++Shown;
        EXPECT_EQ(Edit.Text(), u"#A0B0C0");
        Edit.SetText(u"#010203");
        Form.SetModalResult(mrOk);
    };
    EXPECT_TRUE(Run(Color, "", 255));
    EXPECT_EQ(Shown, 1);
    // #010203 is red 01, green 02, blue 03, stored as 0x030201.
    EXPECT_EQ(Color->Color(), 0x030201);
    Save->Free();
    Color->Free();
}

TEST_F(Choosers, TheFallbackFormAsksAgainUntilItsTextIsAnAnswer)
{
    // ForceFallback skips the program, so only the form answers.
    TCommonChooser::ForceFallback() = true;
    auto* Color = New<TColorDialog>(nullptr);
    Color->SetColor(0x123456);
    std::vector<String> Texts { u"rgb(300,0,0)", u"#12345", u"#ABCDEF" };
    std::vector<String> Seen;
    // Each show records the edit's text, then types the next one; a channel above 255 and five hex
    // digits are not answers, so the form shows again until #ABCDEF.
    TCommonChooser::OnFallbackShow() = [&](TForm& Form, TEdit& Edit) {
        Seen.push_back(Edit.Text());
        Edit.SetText(Texts[Seen.size() - 1]);
        Form.SetModalResult(mrOk);
    };
    EXPECT_TRUE(Color->Execute());
    EXPECT_EQ(Seen.size(), 3u);
    EXPECT_EQ(Color->Color(), 0xEFCDAB);

    // Cancel keeps the colour and the open dialog's name.
    TCommonChooser::OnFallbackShow() = [](TForm& Form, TEdit& Edit) {
        Edit.SetText(u"#000000");
        Form.SetModalResult(mrCancel);
    };
    EXPECT_FALSE(Color->Execute());
    EXPECT_EQ(Color->Color(), 0xEFCDAB);

    auto* Open = New<TOpenDialog>(nullptr);
    String Start;
    // The open dialog's form starts with the documents folder and a trailing slash, like its
    // --filename argument.
    TCommonChooser::OnFallbackShow() = [&](TForm& Form, TEdit& Edit) {
        Start = Edit.Text();
        Edit.SetText(u"/data/photo one.jpg");
        Form.SetModalResult(mrOk);
    };
    EXPECT_TRUE(Open->Execute());
    EXPECT_EQ(Start, UTF8ToString(Documents + "/"));
    EXPECT_EQ(Open->FileName(), u"/data/photo one.jpg");
    Color->Free();
    Open->Free();
}

namespace {

// Notes whether the form was enabled when the loop delivered a message.
struct TEnabledProbe {
    HWND Wnd = nullptr;
    std::vector<bool> Enabled;
    void AppMessage(MSG& Msg, bool& Handled)
    {
        if (Msg.message == WM_APP + 7)
            Enabled.push_back(IsWindowEnabled(Wnd));
    }
};

} // namespace

TEST_F(Choosers, TheLoopPumpsWhileTheActiveFormIsDisabled)
{
    auto* Form = New<TForm>(nullptr);
    Form->SetBounds(10, 10, 200, 100);
    Form->Show();
    Application->ProcessMessages();
    ASSERT_EQ(GetActiveWindow(), Form->Handle());
    TEnabledProbe Probe { Form->Handle(), {} };
    Application->SetOnMessage(TMessageEvent::Of<&TEnabledProbe::AppMessage>(&Probe));
    // Posted before Execute, so the loop run while the chooser waits delivers it and the probe
    // sees the form as it is then.
    PostMessage(Form->Handle(), WM_APP + 7, 0, 0);
    auto* Open = New<TOpenDialog>(Form);
    EXPECT_TRUE(Run(Open, "/tmp/picked", 0));
    // The handler is removed before the probe on the stack goes away.
    Application->SetOnMessage({});
    // The form was disabled while the chooser ran and is enabled again after.
    EXPECT_EQ(Probe.Enabled, std::vector<bool> { false });
    EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
    Form->Free();
}
