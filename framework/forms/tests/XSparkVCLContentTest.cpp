/*
 * Tests how content frames are chosen and how the content float lays them out. Frame classes go
 * into a registry shared by the whole process, and each class answers through its static CanShow
 * and CreateFrame. As the test expects, a class that accepts content but returns no control is
 * passed over for the next class. The float builds the chosen control on its content form and
 * sizes that form from the natural size and the border. The second test runs CalcContentPlacement
 * over each position mode against the float's placement settings.
 */
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/forms/XSpark.VCL.Content.h"

using namespace FormsTests;

namespace {

// Content: a counted object with a kind and a natural size.
class TProbeContent : public TInterfacedObject {
public:
    TProbeContent(Integer AKind, TSize ASize)
        : Kind(AKind)
        , Natural(ASize)
    { }
    Integer Kind;
    TSize Natural;
};

// Returns null for any content that is not a TProbeContent, so both frames turn away content from
// other tests that share the registry.
TProbeContent* Of(IInterface* Content)
{
    return dynamic_cast<TProbeContent*>(Content);
}

// Each CanShow call appends its frame's name here, so the order in which the registry asks the
// classes is recorded.
std::vector<std::string> Asked;

// Shows kinds 1 and 2, but makes nothing for kind 2.
class TFirstFrame : public TXContentFrame {
    X_CLASS_TEMPLATE(TFirstFrame, TXContentFrame, u"TFirstFrame")
public:
    // Only kinds 1 and 2 pass, so kind 3 has to go on to the next registered class.
    static bool CanShow(IInterface* Content)
    {
        Asked.push_back("first");
        return Of(Content) && Of(Content)->Kind <= 2;
    }
    static TControl* CreateFrame(IInterface* Content, IXContentHost* Host, TSize& Size)
    {
        // CanShow said yes to kind 2, but no control is returned; the test expects the float then
        // to use TSecondFrame.
        if (Of(Content)->Kind == 2)
            return nullptr;
        // Size is an out parameter that the float lays its form out from; here it is the content's
        // natural size, 120 x 80 in the test.
        Size = Of(Content)->Natural;
        // The frame is created on the host's content form.
        return New<TFirstFrame>(Host->GetContentForm());
    }
};

// Shows every kind of this test's content (the registry is the
// process's: other tests' content is not its own).
class TSecondFrame : public TXContentFrame {
    X_CLASS_TEMPLATE(TSecondFrame, TXContentFrame, u"TSecondFrame")
public:
    static bool CanShow(IInterface* Content)
    {
        Asked.push_back("second");
        // Accepts a TProbeContent of any kind, so it catches whatever TFirstFrame turns down or
        // fails to make.
        return Of(Content) != nullptr;
    }
    static TControl* CreateFrame(IInterface* Content, IXContentHost* Host, TSize& Size)
    {
        Size = Of(Content)->Natural;
        return New<TSecondFrame>(Host->GetContentForm());
    }
};

class Content : public TSkinnedFixture { };

}

TEST_F(Content, FactoryOrderNilAnswersAndDuplicates)
{
    const Integer First = RegisterContentFrameClass<TFirstFrame>();
    const Integer Second = RegisterContentFrameClass<TSecondFrame>();
    // Registering a class a second time returns its first index and adds no duplicate.
    EXPECT_EQ(RegisterContentFrameClass<TFirstFrame>(), First);
    // Indexes are consecutive, and TSecondFrame is the last class registered, so the count is
    // Second + 1 and an index equal to the count throws.
    EXPECT_EQ(Second, First + 1);
    EXPECT_EQ(ContentFrameClassCount(), Second + 1);
    EXPECT_THROW(ContentFrameClass(ContentFrameClassCount()), EArgumentOutOfRangeException);

    auto* Float = New<TXContentFloat>(nullptr);
    // A border of 3 on each side; it is checked through the form's size below.
    Float->SetBorderWidth(3);
    struct TCase {
        Integer Kind;
        TClass Expected;
    };
    // Kind 1 goes to TFirstFrame, kind 2 falls through to TSecondFrame because TFirstFrame makes
    // nothing, and kind 3 goes to TSecondFrame because TFirstFrame declines it.
    for (const TCase& C : { TCase { 1, TFirstFrame::StaticClass() }, TCase { 2, TSecondFrame::StaticClass() },
             TCase { 3, TSecondFrame::StaticClass() } }) {
        SCOPED_TRACE(C.Kind);
        // Built as New builds it: the count starts at 0, so the last
        // reference frees it.
        auto* Probe = new TProbeContent(C.Kind, { 120, 80 });
        Probe->AfterConstruction();
        IPtr<IInterface> Item(Probe);
        // The same float and form are reused for every case, so each ShowContent replaces the
        // previous content.
        Float->ShowContent(Item.Get());
        ASSERT_NE(Float->ContentControl(), nullptr);
        EXPECT_EQ(Float->ContentControl()->ClassType(), C.Expected);
        // A border of 3 makes the form 6 pixels wider and higher.
        EXPECT_EQ(Float->GetContentForm()->Width(), 126);
        // The natural height of 80 plus 3 on each side gives 86.
        EXPECT_EQ(Float->GetContentForm()->Height(), 86);
        EXPECT_TRUE(Float->GetContentForm()->Visible());
    }
    // After hiding, the float holds no control and its form is no longer visible.
    Float->HideContent(true);
    EXPECT_EQ(Float->ContentControl(), nullptr);
    EXPECT_FALSE(Float->GetContentForm()->Visible());
    // Its form freed first: the float forgets it.
    Float->GetContentForm()->Free();
    EXPECT_EQ(Float->GetContentForm(), nullptr);
    Float->Free();
    Pump();
}

TEST_F(Content, Placement)
{
    auto* Float = New<TXContentFloat>(nullptr);
    struct TCase {
        const char* Name;
        TXContentPosition Position;
        TSize Box;
        TSize Natural;
        TSize Size;
        TSize NewBox;
    };
    // Worked cases: centre on a 60 x 60 box scales 120 x 80 by 0.5 to 60 x 40 and keeps the box;
    // best fit on 240 scales by 2 to 240 x 160; fit width 60 gives a height of 80 * 60 / 120 = 40
    // and shrinks the box to match; fit width large gives 100000 * 100000 / 3, which is about
    // 3.3e9 and is clamped to 2147483647; fit height large gives 50000 * 60000 / 2 = 1.5e9, which
    // fits even though the product does not.
    const TCase Cases[] = {
        { "auto size", cpAutoSize, { 50, 50 }, { 120, 80 }, { 120, 80 }, { 120, 80 } },
        { "centre, fits", cpCenter, { 200, 200 }, { 120, 80 }, { 120, 80 }, { 200, 200 } },
        { "centre, too large", cpCenter, { 60, 60 }, { 120, 80 }, { 60, 40 }, { 60, 60 } },
        { "best fit", cpBestFit, { 240, 240 }, { 120, 80 }, { 240, 160 }, { 240, 240 } },
        { "stretch", cpStretch, { 33, 44 }, { 120, 80 }, { 33, 44 }, { 33, 44 } },
        { "fit width", cpFitWidth, { 60, 999 }, { 120, 80 }, { 60, 40 }, { 60, 40 } },
        { "fit width, zero width", cpFitWidth, { 60, 999 }, { 0, 80 }, { 0, 0 }, { 0, 0 } },
        { "fit height", cpFitHeight, { 999, 40 }, { 120, 80 }, { 60, 40 }, { 60, 40 } },
        { "fit height, zero height", cpFitHeight, { 999, 40 }, { 120, 0 }, { 0, 0 }, { 0, 0 } },
        // Products beyond 32 bits.
        { "fit width, large", cpFitWidth, { 100000, 1 }, { 3, 100000 }, { 100000, 2147483647 },
            { 100000, 2147483647 } },
        { "fit height, large", cpFitHeight, { 1, 60000 }, { 50000, 2 }, { 1500000000, 60000 }, { 1500000000, 60000 } },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Float->ContentPlacement()->SetPosition(C.Position);
        Float->ContentPlacement()->SetWidth(C.Box.cx);
        Float->ContentPlacement()->SetHeight(C.Box.cy);
        TSize Size, Box;
        // Reads the position, width and height set above, then writes the content's size into Size
        // and the resulting box into Box.
        CalcContentPlacement(Float, C.Natural, Size, Box);
        EXPECT_EQ(Size, C.Size);
        EXPECT_EQ(Box, C.NewBox);
    }
    Float->Free();
}
