/*
 * Checks the custom form's request-and-report protocol. A system command, a sizing drag or a close
 * first raises a request that an observer may mark as handled to refuse it, and only an unrefused
 * request is followed by an action report. The fixture subscribes one TRequestObserver to each
 * form it makes. The observer logs requests and reports in order and refuses the action numbers in
 * its Refuse set. Further tests cover the shown, hidden and destroying notifications and the form
 * icon kept through Loaded.
 */
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/core/XCore.App.h"
#include "framework/forms/XSpark.VCL.Forms.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSpark.Skin.h"
#include <set>

using namespace FormsTests;

namespace {

// Refuses the requests it is told to and logs requests and reports.
class TRequestObserver : public TObject {
public:
    // Action numbers to refuse; the tests clear it between cases.
    std::set<Integer> Refuse;
    std::vector<std::string> Log;
    void Heard(IXNotification* N)
    {
        // Requests are logged as "ask N" and reports as "did N", so the log shows their order.
        // Marking a request handled is what refuses it.
        if (auto* R = DynamicCast<TXRequestActionAspect>(N->GetAspect())) {
            Log.push_back("ask " + std::to_string(R->Action));
            if (Refuse.contains(R->Action))
                R->SetHandled();
        } else if (auto* A = DynamicCast<TXActionAspect>(N->GetAspect()))
            Log.push_back("did " + std::to_string(A->ActionID));
    }
};

class CustomForms : public TSkinnedFixture {
protected:
    TXCustomForm* NewCustomForm()
    {
        auto* F = New<TXCustomForm>(nullptr);
        F->SetBounds(100, 100, 300, 200);
        // Subscribed at the TXCustomAspect class, so both the request aspects and the action
        // aspects logged by Heard reach the observer.
        F->Subscribe(TXCustomAspect::StaticClass(), TXNotificationHandler::Of<&TRequestObserver::Heard>(&Observer));
        return F;
    }
    // One observer shared by every form the fixture makes.
    TRequestObserver Observer;
};

}

TEST_F(CustomForms, RequestsAndReports)
{
    struct TCase {
        const char* Name;
        WPARAM Command;
        Integer Action;
        bool Refused;
    };
    // Each case pairs a system command with the action number that the form asks about. Minimise
    // appears both refused and allowed.
    const TCase Cases[] = {
        { "minimise refused", SC_MINIMIZE, -25, true },
        { "minimise", SC_MINIMIZE, -25, false },
        { "maximise refused", SC_MAXIMIZE, -24, true },
        { "move refused", SC_MOVE, -22, true },
        { "size refused", SC_SIZE, -23, true },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TXCustomForm* F = NewCustomForm();
        F->Show();
        // Cleared after Show so that the log holds only what the system command produced.
        Observer.Log.clear();
        Observer.Refuse.clear();
        if (C.Refused)
            Observer.Refuse.insert(C.Action);
        // Kept to show that a refused command leaves the bounds unchanged.
        const TRect Before = F->BoundsRect();
        F->Perform(WM_SYSCOMMAND, C.Command, 0);
        std::vector<std::string> Expected { "ask " + std::to_string(C.Action) };
        if (!C.Refused)
            Expected.push_back("did " + std::to_string(C.Action));
        // A refused request stops after "ask"; an allowed one adds "did" with the same number.
        EXPECT_EQ(Observer.Log, Expected);
        if (C.Refused) {
            EXPECT_EQ(F->BoundsRect(), Before);
            EXPECT_EQ(F->WindowState(), wsNormal);
        }
        F->Free();
    }
}

TEST_F(CustomForms, ARefusedSizeKeepsTheDraggedRectangle)
{
    TXCustomForm* F = NewCustomForm();
    Observer.Refuse.insert(-23);
    RECT Proposed { 0, 0, 900, 900 };
    // A refused size returns 1 and rewrites the proposed 900 by 900 rectangle to the form's
    // current size, so the drag has no effect.
    EXPECT_EQ(F->Perform(WM_SIZING, WMSZ_BOTTOMRIGHT, LPARAM(&Proposed)), 1);
    EXPECT_EQ(Proposed.right - Proposed.left, F->Width());
    EXPECT_EQ(Proposed.bottom - Proposed.top, F->Height());
    Observer.Refuse.clear();
    // With nothing refused, the proposal passes through untouched and its right edge stays 900.
    RECT Free { 0, 0, 900, 900 };
    F->Perform(WM_SIZING, WMSZ_BOTTOMRIGHT, LPARAM(&Free));
    EXPECT_EQ(Free.right, 900);
    F->Free();
}

TEST_F(CustomForms, ClosingAsksTheObservers)
{
    TXCustomForm* Main = NewCustomForm();
    TXCustomForm* Other = NewCustomForm();
    Application->SetMainForm(Main);
    Main->Show();
    Other->Show();
    // -21 is the action the form asks about on a close. Refusing it keeps both forms visible and
    // the application running.
    Observer.Refuse.insert(-21);
    Main->Close();
    Other->Close();
    EXPECT_TRUE(Main->Visible());
    EXPECT_TRUE(Other->Visible());
    EXPECT_FALSE(QVCoreApp()->Terminated());
    // Allowed, the main form's close ends the application (in a process
    // of its own: the end cannot be taken back).
    Observer.Refuse.clear();
    // Closing the main form once it is allowed terminates the application, which cannot be undone,
    // so it runs in a death-test child. Exit code 0 reports that Terminated was set.
    EXPECT_EXIT(
        {
            Main->Close();
            std::_Exit(QVCoreApp()->Terminated() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // The main form is unset before it is freed, so the application keeps no pointer to a freed
    // form.
    Application->SetMainForm(nullptr);
    Main->Free();
    Other->Free();
}

TEST_F(CustomForms, LifeNotificationsInOrder)
{
    std::vector<std::string> Log;
    struct TLife : TObject {
        std::vector<std::string>* Log;
        void Heard(IXNotification* N) { Log->push_back(StringToUTF8(N->GetAspect()->ClassName())); }
    } Life;
    Life.Log = &Log;
    auto* F = New<TXCustomForm>(nullptr);
    F->Subscribe(TXShownAspect::StaticClass(), TXNotificationHandler::Of<&TLife::Heard>(&Life));
    F->Subscribe(TXHiddenAspect::StaticClass(), TXNotificationHandler::Of<&TLife::Heard>(&Life));
    F->Subscribe(TXDestroyingAspect::StaticClass(), TXNotificationHandler::Of<&TLife::Heard>(&Life));
    F->Show();
    F->Hide();
    F->Free();
    // Destroying is heard during Free, after the shown and hidden notifications of the earlier
    // calls.
    EXPECT_EQ(Log, (std::vector<std::string> { "TXShownAspect", "TXHiddenAspect", "TXDestroyingAspect" }));
}

TEST_F(CustomForms, ALoadedFormWithoutAnIconTakesTheSkinsSmallApplicationIcon)
{
    // Built in code, a form carries the icon from its construction on;
    // loaded, it keeps it.
    TOwnedPtr<TXCustomForm> Plain(New<TXCustomForm>(nullptr));
    // A form built in code already has a 16 pixel icon, and Loaded leaves it.
    ASSERT_FALSE(Plain->Icon()->Empty());
    EXPECT_EQ(Plain->Icon()->Width(), 16);
    Plain->Loaded();
    ASSERT_FALSE(Plain->Icon()->Empty());
    EXPECT_EQ(Plain->Icon()->Width(), 16);

    // An icon of its own stays.
    TOwnedPtr<TXCustomForm> Own(New<TXCustomForm>(nullptr));
    auto* Big = static_cast<TXImageItem*>(SkinAppImages()->FindByName(u"Application48"));
    ASSERT_NE(Big, nullptr);
    // The skin's item stream is shared, so it is rewound before the icon reads it.
    Big->Data()->DataStream()->SetPosition(0);
    Own->Icon()->LoadFromStream(Big->Data()->DataStream());
    Own->Loaded();
    // A 48 pixel icon loaded by hand survives Loaded.
    EXPECT_EQ(Own->Icon()->Width(), 48);
}
