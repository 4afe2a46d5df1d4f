/*
 * Checks the skin engine and its skins: the engine's default skin and lookup by name, that a style
 * skin notifies its observers each time a name is set, and that a control skin notifies with its
 * control as sender while making a form rebuild its window. TSkinCounter is subscribed to the
 * skin-changed aspect and counts each notification. Its Then hook runs code from inside a
 * notification, which the last test uses to free the observed objects mid-call. TSkinProbeForm
 * keeps only the style-change and recreate messages, in arrival order, so a test can compare the
 * exact sequence.
 */
#include "framework/graphics/XSpark.VCL.Skins.h"
#include "framework/core/XCore.App.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Presenter.h"
#include <gtest/gtest.h>

using XSpark::VCL::Skins::TXSkin;

namespace {

// Counts the skin notifications an observable sends.
class TSkinCounter : public TObject {
    X_CLASS_TEMPLATE(TSkinCounter, TObject, u"TSkinCounter")
public:
    Integer Count = 0;
    TObject* LastSender = nullptr;
    std::function<void()> Then;
    void Changed(IXNotification* N)
    {
        ++Count;
        // Kept so a test can tell whether the skin itself or its container is named as the sender.
        LastSender = N->GetSender();
        // Runs after counting, so Count already includes the notification that triggers the hook.
        if (Then)
            Then();
    }
    TXNotificationHandler Handler() { return TXNotificationHandler::Of<&TSkinCounter::Changed>(this); }
};

// A form that records the messages a skin change sends it.
class TSkinProbeForm : public TForm {
    X_CLASS_TEMPLATE(TSkinProbeForm, TForm, u"TSkinProbeForm")
public:
    std::vector<UINT> Seen;
    void WndProc(TMessage& Message) override
    {
        // Only these two messages are recorded, but every message still reaches the inherited
        // handler so the form keeps working.
        if (Message.Msg == CM_STYLECHANGED || Message.Msg == CM_RECREATEWND)
            Seen.push_back(Message.Msg);
        inherited::WndProc(Message);
    }
};

TEST(SkinEngine, EveryNameFindsTheWindowsSkinOnTheSystemStyle)
{
    TXQVSkinEngine* Engine = QVSkinEngine();
    ASSERT_NE(Engine, nullptr);
    TXSkin* Windows = Engine->DefaultSkin();
    ASSERT_NE(Windows, nullptr);
    EXPECT_EQ(Windows->SkinName(), u"Windows");
    EXPECT_EQ(Windows->StyleName(), u"Windows");
    EXPECT_EQ(Engine->CurrentSkin(), Windows);
    // An empty name, a case variant and an unknown name all resolve to the default skin.
    for (const char16_t* Name : { u"", u"Windows", u"windows", u"Carbon" })
        EXPECT_EQ(FindStyleSkin(Name), Windows) << StringToUTF8(Name);
    auto* Style = DynamicCast<TXStyleSkin>(Windows);
    ASSERT_NE(Style, nullptr);
    EXPECT_TRUE(Style->StyleServices()->IsSystemStyle());
}

TEST(SkinEngine, ASkinTellsItsObserversWhenANameIsSet)
{
    // The cast picks the constructor that takes an owner; with no owner, TOwnedPtr frees the skin.
    TOwnedPtr<TXStyleSkin> Skin(New<TXStyleSkin>(static_cast<TComponent*>(nullptr)));
    TOwnedPtr<TSkinCounter> Counter(New<TSkinCounter>());
    Skin->Subscribe(TXSkinChangedAspect::StaticClass(), Counter->Handler());
    // An unknown style name still counts as a set and falls back to the active style services.
    Skin->SetStyleName(u"No such style");
    EXPECT_EQ(Skin->StyleServices(), StyleServices()); // the active style
    Skin->SetSkinName(u"Mine");
    EXPECT_EQ(Counter->Count, 2);
    EXPECT_EQ(Counter->LastSender, Skin.get());
}

TEST(ControlSkin, SettingTheNameTellsTheObserversAndRemakesAFormsWindow)
{
    THeadlessPresenter Presenter;
    TSkinProbeForm* Form = New<TSkinProbeForm>(nullptr);
    Form->HandleNeeded();
    // The cast picks the constructor that takes the control the skin belongs to.
    TOwnedPtr<TXControlSkin> Skin(New<TXControlSkin>(static_cast<TControl*>(Form)));
    EXPECT_EQ(Skin->Control(), Form);
    EXPECT_EQ(Skin->GetObservableContainer(), Form);
    EXPECT_EQ(Skin->GetHost(), AppEngineHost().Get()); // the form's owner is no engine
    EXPECT_EQ(Skin->Skin(), FindStyleSkin({}));

    TOwnedPtr<TSkinCounter> Counter(New<TSkinCounter>());
    Skin->Subscribe(TXSkinChangedAspect::StaticClass(), Counter->Handler());
    const HWND Before = Form->Handle();
    Skin->SetSkinName(u"Windows");
    EXPECT_EQ(Skin->SkinName(), u"Windows");
    EXPECT_EQ(Counter->Count, 1);
    // The sender is the form, not the skin, because the skin's observable container is its
    // control.
    EXPECT_EQ(Counter->LastSender, Form);
    EXPECT_EQ(Form->Seen, (std::vector<UINT> { CM_STYLECHANGED, CM_RECREATEWND }));
    EXPECT_NE(Form->Handle(), Before);
    EXPECT_TRUE(Skin->StyleServices()->IsSystemStyle());
    // The skin is released before the form it refers to.
    Skin.reset();
    Form->Free();
}

TEST(ControlSkin, AnObserverMayFreeTheControlAndItsSkin)
{
    THeadlessPresenter Presenter;
    TSkinProbeForm* Form = New<TSkinProbeForm>(nullptr);
    TXControlSkin* Skin = New<TXControlSkin>(static_cast<TControl*>(Form));
    TOwnedPtr<TSkinCounter> Counter(New<TSkinCounter>());
    Skin->Subscribe(TXSkinChangedAspect::StaticClass(), Counter->Handler());
    Counter->Then = [&] {
        // Both frees run inside the notification, while SetSkinName is still on the stack.
        Skin->Free();
        Form->Free();
    };
    Skin->SetSkinName(u"Windows"); // touches neither once they are gone
    EXPECT_EQ(Counter->Count, 1);
}

}
