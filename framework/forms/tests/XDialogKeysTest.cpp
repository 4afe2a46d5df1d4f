// The dialogs' keys from the show on, for each kind of button bar: where
// the focus starts, what Enter and Esc answer.
#include "framework/forms/tests/FormsTestSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "framework/forms/XActFrm.h"
#include "framework/forms/XDlg.h"
#include "framework/forms/XSpark.VCL.Dlgs.Locale.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include <functional>

using namespace FormsTests;

namespace {

// A content frame with a field, where the focus starts.
class TFieldFrame : public TFrame {
    X_CLASS(TFieldFrame, TFrame)
public:
    void Create(TComponent* AOwner) override
    {
        inherited::Create(AOwner);
        SetBounds(0, 0, 200, 100);
        auto* Field = New<TEdit>(this);
        Field->SetBounds(10, 10, 120, 21);
        Field->SetParent(this);
    }
};
X_REGISTER_CLASS(TFieldFrame)

// A field over OK and Cancel.
class TFieldDialog : public TXCustomDialog {
    X_CLASS_TEMPLATE(TFieldDialog, TXCustomDialog, u"TFieldDialog")
public:
    void InitDialog() override
    {
        SetFrameClass(TFieldFrame::StaticClass());
        SetCommandFrameClass(TXCmdOKCancel::StaticClass());
    }
};

// The month names over Delete and Cancel, as a confirmation of deleting
// them would show.
class TDeleteNamesDialog : public TXLocaleDialog {
    X_CLASS_TEMPLATE(TDeleteNamesDialog, TXLocaleDialog, u"TDeleteNamesDialog")
public:
    void InitDialog() override
    {
        inherited::InitDialog();
        SetActionFrameClass(TXActDeleteCancelFrm::StaticClass());
    }
};

class DialogKeys : public TSkinnedFixture {
protected:
    Testing::TModalScript Player;
};

}

// Each dialog opens with the focus in its content (or on its default
// button), not on a button a reflexive Enter would press; Enter presses
// the default and Esc the Cancel-key button.
TEST_F(DialogKeys, EachBarAnswersEnterAndEscFromTheShowOn)
{
    // Each dialog made, run and freed; its answer.
    using TRun = std::function<Integer()>;
    auto Field = [] {
        TOwnedPtr<TFieldDialog> D(New<TFieldDialog>(nullptr));
        D->SetoptSilentError(true);
        return D->Execute();
    };
    auto Names = [] {
        TOwnedPtr<TXLocaleDialog> D(New<TXLocaleDialog>(nullptr));
        return D->Execute();
    };
    auto Delete = [] {
        TOwnedPtr<TDeleteNamesDialog> D(New<TDeleteNamesDialog>(nullptr));
        return D->Execute();
    };
    struct TCase {
        const char* Name;
        TRun Run;
        UINT Vk;
        Integer Answer;
    };
    const TCase Cases[] = {
        { "a field over OK and Cancel: Enter", Field, VK_RETURN, 1 },
        { "a field over OK and Cancel: Esc", Field, VK_ESCAPE, 2 },
        { "names over Restore Defaults, OK and Cancel: Enter", Names, VK_RETURN, 1 },
        { "names over Restore Defaults, OK and Cancel: Esc", Names, VK_ESCAPE, 2 },
        { "names over Delete and Cancel: Enter", Delete, VK_RETURN, 7 },
        { "names over Delete and Cancel: Esc", Delete, VK_ESCAPE, 7 },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        String FocusedButton;
        bool Focused = false;
        auto PressKey = [&] {
            Focused = GetFocus() != nullptr;
            if (auto* B = DynamicCast<TCustomButton>(FindControl(GetFocus())))
                FocusedButton = B->Caption();
            Key(C.Vk);
            // A bar's answer arrives as a command a moment later, in the
            // dialog's own loop.
            Clock.Advance(20);
            Player.PostAfterInput(&Clock);
        };
        // Still open: a key that did nothing ends as no button does.
        auto EndStillOpen = [] {
            if (TCustomForm* Open = ::Screen->ActiveForm(); Open && Open->FormState().Contains(fsModal))
                Open->SetModalResult(99);
        };
        Player.Start({ PressKey, EndStillOpen });
        EXPECT_EQ(C.Run(), C.Answer);
        EXPECT_TRUE(Focused);
        EXPECT_TRUE(FocusedButton.empty() || FocusedButton == u"Cancel") << StringToUTF8(FocusedButton);
        Pump();
    }
}
