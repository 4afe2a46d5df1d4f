// Skinned forms for the tests: a skin "FormsTest" holding form skin data
// "Form" with borders, on the headless presenter and a manual clock.
#pragma once
#include "framework/forms/XCaptionFr.h"
#include "framework/forms/XForms.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/core/XEngine.Gears.h"
#include "platform/vcl/tests/ControlTestSupport.h"

namespace FormsTests {

// A dialog component: records the integer commands it gets.
class TProbeDialog : public XEngine::TXGear {
    X_CLASS_TEMPLATE(TProbeDialog, XEngine::TXGear, u"TProbeDialog")
public:
    // Keeps only Command and Args, in the order the calls arrive. Sender, Monitor, Hit and HitName
    // are dropped, so a test can check what reached the dialog but not where it came from.
    void DoIntCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, Integer Command,
        const String& Args) override
    {
        Commands.push_back({ Command, Args });
    }
    // The class never clears this list; a test clears it before each case it checks.
    std::vector<std::pair<Integer, String>> Commands;
};


class TSkinnedFixture : public ControlTests::TFormFixture {
protected:
    void SetUp() override
    {
        ControlTests::TFormFixture::SetUp();
        Presenter.SetMonitors({ { { 0, 0, 1024, 768 }, { 0, 0, 1024, 740 }, 96, 96, true } });
        // Holder owns Skin and Data, so freeing it in TearDown frees both.
        Holder = New<TComponent>(nullptr);
        Skin = New<XSkin::TXSkin>(Holder);
        Data = New<TXFormSkinData>(Holder);
        Data->SetName(u"Form");
        Data->Border()->SetLeft(4);
        Data->Border()->SetTop(30);
        Data->Border()->SetRight(5);
        Data->Border()->SetBottom(6);
        Data->Color()->SetcolOff(0x00806040);
        Data->Color()->SetcolOn(0x00C08040);
        Data->CaptionColor()->SetcolOff(0x00C0C0C0);
        Data->CaptionColor()->SetcolOn(0x00FFFFFF);
        // Data goes into the skin before the skin is registered under the name that Skinned passes
        // to SetSkinStyle.
        Skin->AddSkinData(Data);
        XSkin::TXSkin::RegisterAs(Skin, u"FormsTest");
        ::LoadEnglishWords();
    }
    void TearDown() override
    {
        // The forms are made with no owner, so only this loop frees them. It runs before Holder is
        // freed, so no form outlives the skin it names.
        for (TXForm* F : Made)
            if (F)
                F->Free();
        Made.clear();
        FreeAndNil(Holder);
        ControlTests::TFormFixture::TearDown();
    }
    // A sizeable form with a client area of 300 x 200 at (100, 100).
    TXForm* NewForm()
    {
        auto* F = New<TXForm>(nullptr);
        // SetBounds only sets a starting outer size. SetClientSize, called once the handle exists,
        // resizes the form so that the client area itself is 300 x 200.
        F->SetBounds(100, 100, 300, 200);
        F->HandleNeeded();
        F->SetClientSize(300, 200);
        Made.push_back(F);
        return F;
    }
    void Skinned(TXForm* F) { F->Style()->SetSkinStyle(u"FormsTest"); }

    TComponent* Holder = nullptr;
    XSkin::TXSkin* Skin = nullptr;
    TXFormSkinData* Data = nullptr;
    std::vector<TXForm*> Made;
};

}
