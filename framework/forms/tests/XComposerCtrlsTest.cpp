// What composers compose and keep: compose methods by name and frames
// placed at the composer's cursor.
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/forms/XSpark.VCL.Composer.Ctrls.h"
#include "framework/forms/XSpark.VCL.Frames.h"

using namespace FormsTests;

namespace {

class TProbeBarFrm : public TXCustomFrame {
    X_CLASS(TProbeBarFrm, TXCustomFrame)
public:
    void Create(TComponent* AOwner) override
    {
        inherited::Create(AOwner);
        // The fixed width of 70 is how far the composer's cursor moves for each frame in the test
        // below.
        SetBounds(0, 0, 70, 20);
    }
};

X_REGISTER_CLASS(TProbeBarFrm)

class ComposerCtrls : public TSkinnedFixture { };

}

TEST(ComposeMethods, NamesAreExactAndAMethodIsReplacedOrMissing)
{
    TOwnedPtr<TXComposeMethods> Methods(NewComposeMethods());
    std::vector<std::string> Ran;
    auto Method = [&](const char* Name) {
        // Ran is captured by reference and Name by value. Running a found method appends the name
        // it was made with, which shows which method was stored.
        return NewComposeMethod([&Ran, Name](IXComposer*) { Ran.push_back(Name); });
    };
    const TXComposeMethod Main = Method("main"), Other = Method("other"), Again = Method("again");
    Methods->SetValue(u"Main", Main);
    // The two keys differ only in case, and both are kept as separate entries.
    Methods->SetValue(u"main", Other);
    const struct {
        const char16_t* Name;
        const char* Runs; // nullptr: none registered
    } Lookups[] = {
        { u"Main", "main" },
        { u"main", "other" },
        { u"MAIN", nullptr },
        { u"Main ", nullptr },
        { u"", nullptr },
    };
    for (const auto& L : Lookups) {
        Ran.clear();
        const TXComposeMethod Found = Methods->GetValue(L.Name);
        ASSERT_EQ(bool(Found), L.Runs != nullptr) << Testing::U8(L.Name);
        if (Found) {
            // The lambdas ignore their composer, so nullptr is enough here.
            Found->Compose(nullptr);
            EXPECT_EQ(Ran, std::vector<std::string> { L.Runs });
        }
    }
    // Registered again: replaced in place, listed once.
    Methods->SetValue(u"Main", Again);
    // Still 2: "Main" and "main".
    EXPECT_EQ(Methods->Count(), 2);
    EXPECT_EQ(Methods->GetValue(u"Main"), Again);
    // Pairs compare their methods by identity.
    EXPECT_EQ(Methods->IndexOf(TXComposeMethods::TPair(u"Main", Again)), 0);
    EXPECT_EQ(Methods->IndexOf(TXComposeMethods::TPair(u"Main", Main)), -1);
    Methods->Remove(u"Main");
    EXPECT_FALSE(Methods->GetValue(u"Main"));
    EXPECT_EQ(Methods->Count(), 1);
}

TEST_F(ComposerCtrls, AComposedFrameStandsAtTheCursorWhichMovesPastIt)
{
    auto* Panel = New<TPanel>(Form);
    Panel->SetBounds(0, 0, 400, 60);
    Panel->SetParent(Form);
    auto* Composer = New<TXComposer>(Form);
    // Composition starts in Panel with the cursor at (5, 3), and every frame takes its Top of 3
    // from there.
    Composer->BeginCompose(Panel, { 5, 3 }, 0);
    IPtr<IXComposableControlFactory> Bar(New<TXComposableFrame>(TProbeBarFrm::StaticClass()));
    const struct {
        Integer Left, CursorAfter;
    } Steps[] = { { 5, 75 }, { 75, 145 } };
    for (const auto& S : Steps) {
        Composer->Add(Bar.Get());
        auto* Frame =
            DynamicCast<TProbeBarFrm>(Composer->ComposedControls()->Items(Composer->ComposedControls()->Count() - 1));
        ASSERT_NE(Frame, nullptr);
        // The composer does not become the owner; the panel is only the parent.
        EXPECT_EQ(Frame->Owner(), nullptr);
        EXPECT_EQ(Frame->Parent(), Panel);
        EXPECT_EQ(Frame->Left(), S.Left);
        EXPECT_EQ(Frame->Top(), 3);
        EXPECT_EQ(Composer->Cursor().X, S.CursorAfter);
    }
    // The right edge of the second frame.
    EXPECT_EQ(Composer->GetMaxX(), 145);
    // A new composition frees the frames; without a container nothing is
    // made.
    Composer->BeginCompose();
    EXPECT_EQ(Panel->ControlCount(), 0);
    // This composer never had BeginCompose called with a container, so Add makes nothing.
    TOwnedPtr<TXComposer> Loose(New<TXComposer>(nullptr));
    Loose->Add(Bar.Get());
    EXPECT_EQ(Loose->ComposedControls()->Count(), 0);
    // The container freed first takes its frames along.
    Composer->Add(Bar.Get());
    Panel->Free();
    EXPECT_EQ(Composer->ComposedControls()->Count(), 0);
}
