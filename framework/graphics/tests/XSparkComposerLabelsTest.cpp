/*
 * Tests the composer that lays out label, link and divider controls from factories, and tests the
 * label controls themselves. BeginCompose sets the container and origin and discards the controls
 * of the previous composition. Add asks a factory for a control at the cursor and advances the
 * cursor. The NewLine calls move down by DPI-scaled spacing, and EndCompose sizes a container to
 * the cursor. TSkipFactory advances the cursor without making a control, TActionLog records posted
 * action codes, and the LinkLabels fixture puts a recording xdg-open first on PATH.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.ScreenMetrics.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "platform/win/Metrics.h"
#include "platform/win/ShellExecute.h"
#include <filesystem>

using namespace ControlTests;
namespace fs = std::filesystem;

namespace {

// A factory that makes nothing but moves the cursor.
class TSkipFactory : public TXComposableControl {
    X_CLASS_TEMPLATE(TSkipFactory, TXComposableControl, u"TSkipFactory")
protected:
    TControl* CreateControl(IXComposer*, TWinControl*, TPoint& Cursor, const String&) override
    {
        // Moves the cursor 33 pixels right and returns no control, so the cursor can be tested
        // apart from any real control.
        Cursor.X += 33;
        return nullptr;
    }
};

class TActionLog : public TObject {
public:
    std::vector<Integer> Got;
    // Records the ActionID carried by each action aspect, in order of arrival.
    void On(IXNotification* N) { Got.push_back(static_cast<TXActionAspect*>(N->GetAspect())->ActionID); }
    TXNotificationHandler Handler() { return TXNotificationHandler::Of<&TActionLog::On>(this); }
};

class Composer : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Panel = Add<TProbePanel>(Form, { 0, 0, 300, 50 }, clWhite);
        C = New<TXComposer>(Form);
    }
    IPtr<IXComposableControlFactory> Label(const String& Text)
    {
        return IPtr<IXComposableControlFactory>(New<TXComposableLabel>(Text));
    }
    TProbePanel* Panel = nullptr;
    TXComposer* C = nullptr;
};

}

TEST_F(Composer, NewLinesAdvanceByTheirSpacingAtTheScreensDpi)
{
    struct TCase {
        Integer Dpi;
        Integer Line, Tiny, Small, Medium, Large;
    };
    const TCase Cases[] = {
        { 96, 15, 1, 5, 8, 20 }, { 120, 19, 1, 6, 10, 25 }, { 144, 23, 2, 8, 12, 30 }, // 22.5 rounds away from zero
    };
    using TStep = IXComposer* (IXComposer::*)();
    for (const TCase& T : Cases) {
        SCOPED_TRACE(T.Dpi);
        TScopedDpi Dpi(T.Dpi);
        const std::pair<TStep, Integer> Steps[] = { { &IXComposer::NewLine, T.Line },
            { &IXComposer::NewLineTiny, T.Tiny }, { &IXComposer::NewLineSmall, T.Small },
            { &IXComposer::NewLineMedium, T.Medium }, { &IXComposer::NewLineLarge, T.Large } };
        for (const auto& [Step, Offset] : Steps) {
            // Each step starts from a fresh composition, so offsets do not add up across steps.
            C->BeginCompose(Panel, { 10, 40 }, 1);
            C->NewLineBy(7);
            (static_cast<IXComposer*>(C)->*Step)();
            // NewLineBy(7) gives 47 at every DPI, so an explicit step is not scaled.
            EXPECT_EQ(C->Cursor(), TPoint({ 10, 47 + Offset }));
        }
    }
    // NewLineBy(0) only goes back to the origin's X.
    C->BeginCompose(Panel, { 10, 40 }, 0);
    IPtr<IXComposableControlFactory> Skip(New<TSkipFactory>());
    C->Add(Skip.Get())->NewLineBy(0);
    EXPECT_EQ(C->Cursor(), TPoint({ 10, 40 }));
}

TEST_F(Composer, AddPlacesControlsAlongTheLineAndOwnsThemUntilTheNextBegin)
{
    IPtr<IXComposableControlFactory> Skip(New<TSkipFactory>());
    // The result is false here but true at the later BeginCompose whose last argument is 1.
    EXPECT_FALSE(C->BeginCompose(Panel, { 10, 20 }, 0));
    // A null factory leaves the cursor where it is and adds no control.
    C->Add(nullptr); // nothing at all
    EXPECT_EQ(C->Cursor(), TPoint({ 10, 20 }));
    C->Add(Skip.Get());
    EXPECT_EQ(C->Cursor(), TPoint({ 43, 20 }));
    EXPECT_EQ(C->ComposedControls()->Count(), 0);
    auto First = Label(u"First");
    auto Second = Label(u"Second");
    // SetStyle and Add return the composer, which is what makes chaining work. The style name
    // becomes each new control's skin.
    C->SetStyle(u"Windows")->Add(First.Get())->Add(Second.Get());
    ASSERT_EQ(C->ComposedControls()->Count(), 2);
    auto* A = static_cast<TXLabel*>(C->ComposedControls()->Items(0));
    auto* B = static_cast<TXLabel*>(C->ComposedControls()->Items(1));
    // A composed label's caption gets a trailing space.
    EXPECT_EQ(A->Caption(), u"First ");
    EXPECT_EQ(A->ControlSkin()->SkinName(), u"Windows");
    EXPECT_EQ(A->Parent(), Panel);
    EXPECT_EQ(A->BoundsRect().Left, 43);
    EXPECT_EQ(A->Top(), 25); // five pixels below the line, unscaled
    EXPECT_EQ(B->Left(), A->Left() + A->Width());
    // GetMaxX is the right edge of the widest line composed so far.
    EXPECT_EQ(C->GetMaxX(), B->Left() + B->Width());
    C->NewLine();
    EXPECT_EQ(C->GetMaxX(), B->Left() + B->Width()); // the widest stays

    // Scaled: five pixels at 144 DPI are eight.
    {
        TScopedDpi Dpi(144);
        EXPECT_TRUE(C->BeginCompose(Panel, { 0, 0 }, 1));
        EXPECT_EQ(C->ComposedControls()->Count(), 0);
        EXPECT_EQ(Panel->ControlCount(), 0); // the last begin's controls went
        C->Add(First.Get());
        // The ternary reads -1 instead of dereferencing when no control was made. 8 is 5 scaled by
        // 1.5, which gives 7.5, rounded up.
        EXPECT_EQ(C->ComposedControls()->Items(0) ? static_cast<TControl*>(C->ComposedControls()->Items(0))->Top() : -1,
            8);
    }
    // A composer without a container makes nothing.
    auto* Free = New<TXComposer>(nullptr);
    Free->Add(First.Get());
    EXPECT_EQ(Free->ComposedControls()->Count(), 0);
    Free->Free();
    // Controls freed with their container leave the list (no second free).
    Panel->Free();
    EXPECT_EQ(C->ComposedControls()->Count(), 0);
}

TEST_F(Composer, EndComposeSizesTheFirstFixedControlAddingTheTopsOfClientAlignedOnes)
{
    // Outer > [Header1 (top, 10)] Mid (client) > [Header2 (top, 7)] Inner (client)
    auto* Outer = Add<TProbePanel>(Form, { 0, 0, 200, 100 }, clWhite);
    auto* Header1 = Add<TProbePanel>(Outer, { 0, 0, 200, 10 }, clWhite);
    Header1->SetAlign(alTop);
    auto* Mid = Add<TProbePanel>(Outer, { 0, 0, 50, 50 }, clWhite);
    Mid->SetAlign(alClient);
    auto* Header2 = Add<TProbePanel>(Mid, { 0, 0, 200, 7 }, clWhite);
    Header2->SetAlign(alTop);
    auto* Inner = Add<TProbePanel>(Mid, { 0, 0, 50, 50 }, clWhite);
    Inner->SetAlign(alClient);
    ASSERT_EQ(Mid->Top(), 10);
    ASSERT_EQ(Inner->Top(), 7);
    auto* Fixed = Add<TProbePanel>(Form, { 250, 0, 300, 100 }, clWhite);

    struct TCase {
        const char* Name;
        TWinControl* Container;
        TControl* Sized;
        Integer Height;
    };
    const TCase Cases[] = {
        { "a fixed container", Fixed, Fixed, 60 },
        { "through two client-aligned parents", Inner, Outer, 60 + 7 + 10 },
        { "through one", Mid, Outer, 60 + 10 },
    };
    for (const TCase& T : Cases) {
        SCOPED_TRACE(T.Name);
        C->BeginCompose(T.Container, { 0, 0 }, 0);
        C->NewLineBy(60)->EndCompose();
        EXPECT_EQ(T.Sized->ClientHeight(), T.Height);
    }
    // All client-aligned up to the top: nothing is sized.
    auto* Loose = New<TProbePanel>(Form);
    Loose->SetBounds(0, 0, 40, 40);
    Loose->SetAlign(alClient);
    C->BeginCompose(Loose, { 0, 0 }, 0);
    C->NewLineBy(60)->EndCompose();
    // The loose panel's height stays 40.
    EXPECT_EQ(Loose->Height(), 40);
}

TEST_F(Composer, ComposedLabelsLinksAndDividers)
{
    // A newline in the text yields one label per line; font 3 is bold, as checked below.
    IPtr<IXComposableControlFactory> Lines(New<TXComposableLabels>(u"one\ntwo", SharedFonts(3)));
    IPtr<IXComposableControlFactory> Link(New<TXComposableLinkLabel>(u"home", u"https://example.com/", 4));
    IPtr<IXComposableControlFactory> Divider(New<TXComposableDividerLabel>(u"Part", 150));
    C->BeginCompose(Panel, { 10, 10 }, 0);
    C->Add(Lines.Get());
    // Starting at Y 10, the second line sits one 15-pixel line lower, at 25.
    EXPECT_EQ(C->Cursor().Y, 25); // one composer line between the two
    C->Add(Link.Get())->NewLine()->Add(Divider.Get());
    ASSERT_EQ(C->ComposedControls()->Count(), 4);
    auto* One = static_cast<TXLabel*>(C->ComposedControls()->Items(0));
    auto* Two = static_cast<TXLabel*>(C->ComposedControls()->Items(1));
    auto* L = static_cast<TXLinkLabel*>(C->ComposedControls()->Items(2));
    auto* D = static_cast<TXDividerLabel*>(C->ComposedControls()->Items(3));
    EXPECT_EQ(One->Caption(), u"one ");
    EXPECT_EQ(Two->Caption(), u"two ");
    EXPECT_EQ(One->Left(), 10);
    EXPECT_EQ(Two->Left(), 10);
    EXPECT_EQ(Two->Top() - One->Top(), 15);
    EXPECT_TRUE(One->Font()->Style() & StyleBit(fsBold));
    EXPECT_EQ(L->Link(), u"https://example.com/");
    EXPECT_EQ(L->ActionCode(), 4);
    EXPECT_EQ(L->Cursor(), crHandPoint);
    // The link continues on the second label's line, right after it.
    EXPECT_EQ(L->Left(), Two->Left() + Two->Width());
    // A divider gets the given width and does not autosize.
    EXPECT_EQ(D->Width(), 150);
    EXPECT_FALSE(D->AutoSize());
}

namespace {

class LinkLabels : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Link = New<TXLinkLabel>(Form);
        Link->SetParent(Form);
        Link->SetCaption(u"link");
        Link->OnClick = [this](TObject*) { ++Clicks; };
        // The log hears every action posted through the app engine and is removed again in
        // TearDown.
        GetAppEngine()->Subscribe(TXActionAspect::StaticClass(), Log.Handler());
    }
    void TearDown() override
    {
        GetAppEngine()->UnsubscribeMethod(Log.Handler());
        TFormFixture::TearDown();
    }
    // Bin and Work are declared before Opener, which writes into them, and before the PATH change
    // that names Bin.
    Testing::TTempFolder Bin;
    Testing::TTempFolder Work;
    Testing::TRecorder Opener { Bin / "xdg-open", Work / "record" };
    Testing::TScopedEnv Path { "PATH", Bin.Path().string() + ":" + std::getenv("PATH") };
    TXLinkLabel* Link = nullptr;
    TActionLog Log;
    Integer Clicks = 0;
};

}

TEST_F(LinkLabels, AClickOpensTheLinkAsOneArgumentOrPostsTheAction)
{
    // A program named as a link is opened by xdg-open, never run.
    const fs::path Program = Work / "run.sh";
    Testing::WriteFileBytes(Program,
        { '#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n', 't', 'o', 'u', 'c', 'h', ' ', 'r', 'a', 'n', '\n' });
    // The script is made executable, so only the label's own handling keeps it from running.
    fs::permissions(Program, fs::perms::owner_all);
    struct TCase {
        const char* Name;
        String Link;
        Integer Action;
        std::string Opened; // empty: nothing opened
        std::vector<Integer> Actions;
    };
    const TCase Cases[] = {
        { "a mail address", u"ann@example.com", 0, "mailto:ann@example.com", {} },
        { "a web address", u"https://example.com/?q=$(touch x)", 0, "https://example.com/?q=$(touch x)", {} },
        { "both set: only the link", u"https://example.com/", 9, "https://example.com/", {} },
        { "an action alone", u"", 9, "", { 9 } },
        { "a program", S(Program.string()), 0, Program.string(), {} },
        { "neither", u"", 0, "", {} },
    };
    for (const TCase& T : Cases) {
        SCOPED_TRACE(T.Name);
        // Runs are counted before the click so each case checks only what it added.
        const size_t Before = Opener.Runs().size();
        Log.Got.clear();
        Clicks = 0;
        Link->SetLink(T.Link);
        Link->SetActionCode(T.Action);
        Link->Click();
        Pump();
        WaitForStartedPrograms();
        const auto Runs = Opener.Runs();
        if (T.Opened.empty()) {
            EXPECT_EQ(Runs.size(), Before);
        } else {
            ASSERT_EQ(Runs.size(), Before + 1);
            EXPECT_EQ(Runs.back(), Testing::TRecorder::TArgs { T.Opened });
        }
        EXPECT_EQ(Log.Got, T.Actions);
        // OnClick runs exactly once in every case, whatever the link does.
        EXPECT_EQ(Clicks, 1);
    }
    // No file named ran exists afterwards, in either the current folder or Work.
    EXPECT_FALSE(fs::exists(fs::current_path() / "ran"));
    EXPECT_FALSE(fs::exists(Work / "ran"));
}

TEST_F(LinkLabels, TheLinkFontIsUnderlinedUnderTheMouseAndAClickMayFreeTheLabel)
{
    Link->SetBounds(20, 20, 60, 20);
    Form->Show();
    Pump();
    // The resting link colour comes from shared font 6.
    EXPECT_EQ(Link->Font()->Color(), SharedFonts(6)->Color());
    EXPECT_FALSE(Link->Font()->Style() & StyleBit(fsUnderline));
    Move({ 25, 25 });
    EXPECT_TRUE(Link->Hot());
    EXPECT_TRUE(Link->Font()->Style() & StyleBit(fsUnderline));
    Move({ 200, 200 });
    EXPECT_FALSE(Link->Font()->Style() & StyleBit(fsUnderline));
    // An action whose handler frees the label, then OnClick is not run.
    Link->SetActionCode(3);
    // The log is removed so only the freeing handler receives the action.
    GetAppEngine()->UnsubscribeMethod(Log.Handler());
    struct TFreer : TObject {
        TXLinkLabel** Target;
        // FreeAndNil also nulls the fixture's Link pointer, which is checked below.
        void On(IXNotification*) { FreeAndNil(*Target); }
    } Freer;
    Freer.Target = &Link;
    const auto Handler = TXNotificationHandler::Of<&TFreer::On>(&Freer);
    GetAppEngine()->Subscribe(TXActionAspect::StaticClass(), Handler);
    Click({ 25, 25 });
    Pump();
    GetAppEngine()->UnsubscribeMethod(Handler);
    EXPECT_EQ(Link, nullptr);
    // The action is posted rather than sent, so OnClick ran on a label that still existed.
    EXPECT_EQ(Clicks, 1); // the click ran before the posted action arrived
}

class FrameworkLabels : public TFormFixture { };

TEST_F(FrameworkLabels, AutoSizesVerticalAutoSizeAndTheDividerLine)
{
    auto* L = New<TXLabel>(Form);
    L->SetParent(Form);
    L->SetAutoSize(false);
    L->SetBounds(10, 10, 80, 10);
    L->SetWordWrap(true);
    L->SetCaption(u"several words that need more than one line here");
    // With vertical autosize, the width stays at 80 while the height follows the wrapped text.
    L->SetVerticalAutoSize(true);
    const Integer Line = L->Font()->Metrics().Height();
    EXPECT_EQ(L->Width(), 80);
    EXPECT_GE(L->Height(), 3 * Line);
    const Integer Tall = L->Height();
    L->SetCaption(u"short");
    // A short caption shrinks the label back to one line.
    EXPECT_EQ(L->Height(), Line);
    EXPECT_LT(L->Height(), Tall);
    EXPECT_EQ(L->Width(), 80);

    auto* R = New<TXLabel>(Form);
    R->SetParent(Form);
    R->SetAlignment(taRightJustify);
    R->SetBounds(100, 40, 200, 20);
    R->SetCaption(u"a long right-justified caption");
    const Integer Right = R->Left() + R->Width();
    R->SetCaption(u"short");
    // A right-justified autosized label keeps its right edge when its caption shrinks.
    EXPECT_EQ(R->Left() + R->Width(), Right);

    // Dividers: without a caption across the whole width at half the
    // height; with one from six pixels past the text.
    Form->SetColor(clBtnFace);
    auto* Empty = New<TXDividerLabel>(Form);
    Empty->SetParent(Form);
    Empty->SetBounds(10, 100, 200, 20);
    auto* Titled = New<TXDividerLabel>(Form);
    Titled->SetParent(Form);
    Titled->SetBounds(10, 140, 200, 20);
    Titled->SetCaption(u"Title");
    Form->Show();
    Pump();
    const TColor Face = ColorToRGB(clBtnFace);
    // Returns the first row, counted from Top, whose pixel differs from the face colour, or -1 if
    // none does.
    auto LineAt = [&](Integer X, Integer Top) {
        for (Integer Y = Top; Y < Top + 20; ++Y)
            if (PixelAt({ X, Y }) != Face)
                return Y - Top;
        return -1;
    };
    // Without a caption, the line is at row 9 of 20 at both ends.
    EXPECT_EQ(LineAt(11, 100), 9);
    EXPECT_EQ(LineAt(208, 100), 9);
    TOwnedPtr<TCanvas> Measure(MakeOwned<TCanvas>());
    Measure->SetFont(Titled->Font());
    const Integer TextRight = 10 + Measure->TextWidth(u"Title");
    // No line is drawn 3 pixels past the caption's text, but one is drawn 8 pixels past it.
    EXPECT_EQ(LineAt(TextRight + 3, 140), -1);
    EXPECT_GE(LineAt(TextRight + 8, 140), 0);
    EXPECT_GE(LineAt(208, 140), 0);
}

TEST_F(FrameworkLabels, GalleryOfComposedLabelsLinksAndDividersAt96And144Dpi)
{
    for (Integer DpiValue : { 96, 144 }) {
        TScopedDpi Dpi(DpiValue);
        ::Screen->SetPixelsPerInch(DpiValue);
        InitSharedFonts();
        auto* Host = New<TForm>(nullptr);
        Host->SetColor(clBtnFace);
        Host->SetFont(SharedFonts(0));
        // MulDiv scales from 96: at 144 DPI the host is 540 by 300.
        Host->SetBounds(50, 50, MulDiv(360, DpiValue, 96), MulDiv(200, DpiValue, 96));
        auto* Panel = New<TProbePanel>(Host);
        Panel->SetColor(clBtnFace);
        Panel->SetParent(Host);
        // The panel starts 10 pixels high, so the height check below relies on EndCompose resizing
        // it.
        Panel->SetBounds(0, 0, Host->Width(), 10);
        auto* C = New<TXComposer>(Host);
        C->BeginCompose(Panel, { ScaledSizes[10], ScaledSizes[10] }, 1);
        IPtr<IXComposableControlFactory> Divider(New<TXComposableDividerLabel>(u"About", MulDiv(330, DpiValue, 96)));
        IPtr<IXComposableControlFactory> Title(New<TXComposableLabel>(u"Lumenova", SharedFonts(5)));
        IPtr<IXComposableControlFactory> Text(New<TXComposableLabels>(u"A wallpaper calendar.\nVersion 9.1"));
        IPtr<IXComposableControlFactory> Web(New<TXComposableLinkLabel>(u"Home page", u"https://example.com/", 0));
        IPtr<IXComposableControlFactory> Mail(New<TXComposableLinkLabel>(u"Write to us", u"ann@example.com", 0));
        IPtr<IXComposableControlFactory> Empty(New<TXComposableDividerLabel>(u"", MulDiv(330, DpiValue, 96)));
        C->Add(Divider.Get())->NewLine()->NewLineSmall()->Add(Title.Get())->NewLine()->NewLineMedium();
        C->Add(Text.Get())->NewLine()->Add(Web.Get())->Add(Mail.Get())->NewLine()->Add(Empty.Get());
        C->NewLineLarge()->EndCompose();
        // EndCompose sized the panel's client height to the cursor's final Y.
        EXPECT_EQ(Panel->ClientHeight(), C->Cursor().Y);
        Host->Show();
        Pump();
        SavePicture(Host->Handle(), "composed-labels-" + std::to_string(DpiValue) + ".png");
        // The host is freed and messages are pumped, so the next DPI starts with no window left
        // over.
        Host->Free();
        Pump();
    }
    ::Screen->SetPixelsPerInch(96);
    InitSharedFonts();
}
