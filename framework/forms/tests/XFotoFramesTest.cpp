// The picture-pack dialog base: which owners it keeps as its engine.
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/forms/XFotoFrames.h"
#include "framework/forms/XForms.h"

using namespace FormsTests;

namespace {

// Stands in for the wallpaper program's engine, under its registered name.
class TTestPackEngine : public TComponent {
    X_CLASS(TTestPackEngine, TComponent)
};
// The test engine is registered under the pack engine's registered name; the cases below expect an
// owner of this class, or of any class derived from it, to be kept as the dialog's engine.
X_REGISTER_CLASS_AS(TTestPackEngine, u"TXCustomFotoPackEngine")

class TTestDerivedEngine : public TTestPackEngine {
    X_CLASS(TTestDerivedEngine, TTestPackEngine)
};
X_REGISTER_CLASS(TTestDerivedEngine)

class TOtherOwner : public TComponent {
    X_CLASS(TOtherOwner, TComponent)
};
X_REGISTER_CLASS(TOtherOwner)

TComponent* NewOf(TClass Class, TComponent* Owner)
{
    // Creates the object through its class's NewInstance, so each case can choose the class at run
    // time, then Construct gives it Owner.
    return Construct(static_cast<TComponent*>(Class->NewInstance()), Owner);
}

}

TEST_F(TSkinnedFixture, FotoDialogsKeepOnlyAPicturePackEngineOwner)
{
    const struct {
        TClass OwnerClass; // null: no owner
        bool Kept;
    } Cases[] = {
        { TTestPackEngine::StaticClass(), true },
        { TTestDerivedEngine::StaticClass(), true },
        { TOtherOwner::StaticClass(), false },
        { TComponent::StaticClass(), false },
        { nullptr, false },
    };
    // Every one of the three dialog classes is checked against every owner case: fifteen dialogs
    // in all.
    for (const TClass DialogClass : { TXCustomFotoImagesDialog::StaticClass(), TXCustomFotoDesignDialog::StaticClass(),
             TXCustomFotoOptionsDialog::StaticClass() })
        for (const auto& Case : Cases) {
            // A null owner class leaves Owner empty, and the dialog below is then made with no
            // owner.
            TOwnedPtr<TComponent> Owner(Case.OwnerClass ? NewOf(Case.OwnerClass, nullptr) : nullptr);
            auto* Dialog = static_cast<TXCustomFotoDialog*>(NewOf(DialogClass, Owner.get()));
            // A kept case expects the owner itself as Engine and any other expects null; the
            // dialog class name tells which dialog failed.
            EXPECT_EQ(Dialog->Engine(), Case.Kept ? Owner.get() : nullptr) << StringToUTF8(DialogClass->Name);
            // Whatever the owner, every dialog is expected to have its taskbar option off.
            EXPECT_FALSE(Dialog->XStyle()->optShowTaskBar());
            // A dialog made with an owner is left for that owner to free when Owner goes out of
            // scope; one made without an owner has to be freed here.
            if (!Owner)
                FreeAndNil(Dialog);
        }
}
