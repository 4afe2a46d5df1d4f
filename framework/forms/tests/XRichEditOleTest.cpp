// Objects in the rich-text control: the verb menu, Paste Special, object
// properties, links opened only through the desktop's opener, and an
// object that claims to be active in place.
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.VCL.RichEdit.Ole.h"
#include "framework/forms/XSpark.VCL.RichEdit.OleDlg.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/win/tests/ModalScript.h"
#include "platform/vcl/Menus.h"
#include "platform/richedit/RichEditWindow.h"
#include "platform/richedit/tests/RichTestSupport.h"
#include "platform/richedit/RichObjects.h"
#include "platform/richedit/RtfWriter.h"
#include "platform/rtl/Format.h"
#include "platform/win/Clipboard.h"
#include "platform/win/ShellExecute.h"
#include "platform/rtl/testing/Testing.h"
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace FormsTests;
using Testing::U8;
namespace fs = std::filesystem;

namespace {

// An object of another server that answers what the test sets and counts
// what it is asked to do.
class TFakeObject : public TInterfacedObject, public IOleObject, public IOleInPlaceObject {
    X_CLASS(TFakeObject, TInterfacedObject)
    X_INTERFACES(TFakeObject, IOleObject, IOleInPlaceObject)
    X_FORWARD_IINTERFACE(TInterfacedObject)
public:
    // Handed back whole by EnumVerbs, including verbs without OLEVERBATTRIB_ONCONTAINERMENU, so
    // deciding which verbs reach a menu is left to the control.
    std::vector<OLEVERB> Verbs;
    // Each request in the order it arrived, as "verb N", "close N" or "deactivate"; tests compare
    // the whole vector, so any extra or missing call fails them.
    std::vector<std::string> Calls;
    // Runs after a close is noted (a server that lets go of things).
    std::function<void()> OnClose;

    // Only the verb id is logged; the site, window and rectangle are ignored.
    HRESULT DoVerb(Integer Verb, IOleClientSite*, HWND, const TRect&) override
    {
        Calls.push_back("verb " + std::to_string(Verb));
        return S_OK;
    }
    HRESULT Close(DWORD Option) override
    {
        // Logged before OnClose runs, so the entry is there even when OnClose frees the control
        // mid-call; option 1 is OLECLOSE_NOSAVE in the OLE enumeration.
        Calls.push_back("close " + std::to_string(Option));
        if (OnClose)
            OnClose();
        return S_OK;
    }
    HRESULT GetUserClassID(TGUID& Clsid) override
    {
        Clsid = {};
        return S_OK;
    }
    HRESULT GetUserType(DWORD Form, String& Type) override
    {
        // The short form is what the menus show, as in "Sketch Properties" and the "Sketch"
        // submenu; any other form gets the long name.
        Type = Form == USERCLASSTYPE_SHORT ? u"Sketch" : u"Sketch Document";
        return S_OK;
    }
    HRESULT EnumVerbs(std::vector<OLEVERB>& Out) override
    {
        Out = Verbs;
        return S_OK;
    }
    HRESULT Update() override { return S_OK; }
    HRESULT InPlaceDeactivate() override
    {
        Calls.push_back("deactivate");
        return S_OK;
    }
};
X_REGISTER_CLASS(TFakeObject)

constexpr DWORD OnMenu = OLEVERBATTRIB_ONCONTAINERMENU;

class RichEditObjects : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        // HandleNeeded makes the window exist now, so Editor() and messages sent to Handle() work
        // from a test's first line.
        Edit = Add<TXRichEdit>(Form, Rect(10, 10, 390, 290), 0xFFFFFF);
        Edit->HandleNeeded();
        // Boxes is static and outlives fixtures, so each test starts with an empty record.
        Boxes.clear();
    }
    void TearDown() override
    {
        // The hooks are global; they are reset so a lambda that captured a finished test's locals
        // is never called by a later test.
        PasteSpecialHook = nullptr;
        ObjectPropertiesHook = nullptr;
        TSkinnedFixture::TearDown();
    }
    TRichEditor& Editor() { return RichEditWindowOf(Edit->Handle())->Editor(); }
    // A fake object put in at the caret, selected.
    TFakeObject* InsertFake(std::vector<OLEVERB> Verbs, DWORD Flags = 0)
    {
        auto* Fake = New<TFakeObject>();
        Fake->Verbs = std::move(Verbs);
        REOBJECT Object;
        Object.poleobj = IPtr<IOleObject>(Fake);
        Object.dwFlags = Flags;
        // The caret is read before inserting because the object goes in at the caret; At..At+1
        // then selects the single U+FFFC that stands for it, e.g. caret 1 in "ab" selects 1..2.
        const Integer At = Editor().SelStart();
        // EXPECT rather than ASSERT because gtest's ASSERT returns from the function and can only
        // be used in one returning void, which InsertLink is.
        EXPECT_EQ(Edit->RichEditOle()->InsertObject(Object), S_OK);
        Editor().SetSel(At, At + 1);
        return Fake;
    }
    void InsertLink(const String& Source)
    {
        REOBJECT Object;
        Object.poleobj = CreateLinkObject(Source);
        const Integer At = Editor().SelStart();
        ASSERT_EQ(Edit->RichEditOle()->InsertObject(Object), S_OK);
        Editor().SetSel(At, At + 1);
    }
    static std::vector<std::string> Captions(TMenuItem* Menu)
    {
        std::vector<std::string> Out;
        // A null menu gives an empty list, so comparing captions of a menu that was not made fails
        // cleanly instead of crashing.
        for (Integer I = 0; Menu && I < Menu->Count(); ++I)
            Out.push_back(U8(Menu->Items(I)->Caption()));
        return Out;
    }
    static std::vector<std::string> Captions(TPopupMenu* Menu) { return Captions(Menu ? Menu->Items() : nullptr); }
    static void PutClipboard(const TClipboardItems& Items)
    {
        // Opened with no owner window; EmptyClipboard drops earlier contents, so only the listed
        // formats are offered afterwards.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        for (const auto& [Format, Data] : Items)
            SetClipboardData(Format, Data);
        CloseClipboard();
    }

    TXRichEdit* Edit = nullptr;
    // For the fixture's lifetime no box is shown: each is recorded as "Caption: Text" and answered
    // with 1 (IDOK).
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc,
        [](const String& Text, const String& Caption, const TXMessageIcon&, Integer, TClass) {
            Boxes.push_back(U8(Caption) + ": " + U8(Text));
            return Integer(1);
        } };
    // Static so the captureless lambda above can reach it.
    static inline std::vector<std::string> Boxes;
};

}

TEST_F(RichEditObjects, EdgeCases)
{
    // Paste Special with plain text offers "Unformatted text" and pastes text.
    PutClipboard({ { CF_TEXT, "plain\r\nwords" } });
    std::vector<std::string> Offered;
    PasteSpecialHook = [&](TXPasteSpecialData& Data) {
        for (const TXPasteSpecialEntry& E : Data.Entries)
            Offered.push_back(U8(E.FormatName) + " / " + U8(E.ResultText));
        return true;
    };
    // With only CF_TEXT on the clipboard there is one entry; the hook leaves Selected alone, and
    // the pasted "\r\n" ends up as the single "\r" paragraph mark.
    EXPECT_TRUE(Edit->PasteSpecialDialog());
    EXPECT_EQ(Offered, (std::vector<std::string> { "Unformatted text / text without any formatting" }));
    EXPECT_EQ(U8(Editor().Document().Text()), "plain\rwords");
    EXPECT_TRUE(Edit->Modified());

    // Pasting an embedded object selects it, one character.
    const RawBytes Png = RichTesting::SolidPng(6, 6, "orange");
    TRichPicture Picture;
    Picture.Format = rpfPng;
    Picture.Data = Png;
    Picture.Width = Picture.Height = 6;
    TRichDocument Held;
    // U+FFFC is the one character the object occupies; the object is a link to a file with a 6x6
    // picture.
    Held.Append(u"\uFFFC", TRichCharFormat(), { MakeLinkObject(u"/srv/kept.ods", Picture) });
    // The entry name is built from the link's file name, giving "Link to kept.ods", ahead of the
    // text entry.
    PutClipboard({ { CF_EMBEDDEDOBJECT(), WriteRtf(Held) }, { CF_TEXT, "x" } });
    // In "plain\rwords" position 5 is just before the "\r", so the object lands at 5 and the
    // selection becomes 5..6.
    Editor().SetSel(5, 5);
    PasteSpecialHook = [](TXPasteSpecialData& Data) {
        EXPECT_EQ(U8(Data.Entries[0].FormatName), "Link to kept.ods");
        Data.Selected = 0;
        return true;
    };
    EXPECT_TRUE(Edit->PasteSpecialDialog());
    EXPECT_EQ(Editor().SelStart(), 5);
    EXPECT_EQ(Editor().SelLength(), 1);
    EXPECT_EQ(U8(Editor().Document().Text()), "plain\uFFFC\rwords");
    EXPECT_EQ(ObjectLinkSource(Editor().Document().Objects()[0]), u"/srv/kept.ods");
    EXPECT_EQ(Editor().Document().Objects()[0].Picture, Picture);

    // A verb list whose second verb is off the container menu shows only
    // the first; without a menu of its own "%s Properties" comes first.
    Editor().SetSel(0, 0);
    // Listing stops at &Hidden, which lacks OnMenu, so &Play is never shown even though it is
    // marked for the menu.
    TFakeObject* Fake = InsertFake({ { 0, u"&Edit", 0, OnMenu }, { 1, u"&Hidden", 0, 0 }, { 2, u"&Play", 0, OnMenu } });
    // With no own menu the control hands back its own verb menu.
    TPopupMenu* Shown = Edit->ObjectPopupMenu(nullptr);
    EXPECT_EQ(Shown, Edit->VerbMenu());
    EXPECT_EQ(Captions(Shown), (std::vector<std::string> { "Sketch Properties", "&Edit" }));
    // Item 1 is &Edit, whose click must reach DoVerb with its id, 0.
    Shown->Items()->Items(1)->Click();
    EXPECT_EQ(Fake->Calls, (std::vector<std::string> { "verb 0" }));

    // A verb with a negative id ends the list as well.
    Editor().SetSel(0, 0);
    // The -3 entry stops the list just as a verb off the menu does, so &Late is dropped.
    InsertFake({ { 0, u"&Open", 0, OnMenu }, { -3, u"&Back", 0, OnMenu }, { 1, u"&Late", 0, OnMenu } });
    EXPECT_EQ(Captions(Edit->ObjectPopupMenu(nullptr)), (std::vector<std::string> { "Sketch Properties", "&Open" }));

    // Text selected, or no verbs and no menu: nothing of the object's.
    Editor().SetSel(0, 3);
    // Three characters selected are not a single object, so no menu is built.
    EXPECT_EQ(Edit->ObjectPopupMenu(nullptr), nullptr);
    Editor().SetSel(0, 0);
    InsertFake({});
    // The properties entry alone is not enough to build a menu.
    EXPECT_EQ(Edit->ObjectPopupMenu(nullptr), nullptr);

    // A cancel-link request is refused with its box.
    Editor().SetSel(0, 0);
    InsertLink(u"/srv/plan.ods");
    REOBJECT Link;
    ASSERT_EQ(Edit->RichEditOle()->GetObject(REO_IOB_SELECTION, Link, REO_GETOBJ_ALL_INTERFACES), S_OK);
    EXPECT_TRUE(Link.dwFlags & REO_LINK);
    // Wraps the selected link in the interface the link page uses.
    IPtr<IOleUILinkInfo> Info = NewIntf<IOleUILinkInfo, TXRichEditOleUILinkInfo>(Edit, Link);
    EXPECT_EQ(Info->CancelLink(Info->GetNextLink(0)), E_NOTIMPL);
    Cardinal Eaten = 0;
    EXPECT_EQ(Info->SetLinkSource(Info->GetNextLink(0), u"/elsewhere", 0, Eaten, false), E_FAIL);
    // The two refusals are reported in call order, each through the swapped box procedure.
    EXPECT_EQ(Boxes,
        (std::vector<std::string> { "Link Properties: Break link operation is not supported.",
            "Link Properties: Cannot link to an invalid source." }));
    // Only the selected link is enumerated: the first handle is non-zero and there is nothing
    // after it.
    EXPECT_NE(Info->GetNextLink(0), 0u);
    EXPECT_EQ(Info->GetNextLink(Info->GetNextLink(0)), 0u);
}

TEST_F(RichEditObjects, AnObjectTakenOutOfTheTextIsClosedWithoutSaving)
{
    const HWND Wnd = Edit->Handle();
    const struct {
        const char* Way;
        std::function<void()> Take; // the object at 1 is selected
    } Ways[] = {
        { "typed over", [&] { SendMessage(Wnd, WM_CHAR, 'x', 0); } },
        { "Delete",
            [&] {
                // Delete removes the character after the caret, here the object.
                Editor().SetSel(1, 1);
                SendMessage(Wnd, WM_KEYDOWN, VK_DELETE, 0);
            } },
        { "Backspace",
            [&] {
                // Backspace removes the character before the caret at 2, the object again.
                Editor().SetSel(2, 2);
                SendMessage(Wnd, WM_KEYDOWN, VK_BACK, 0);
            } },
        { "cut", [&] { SendMessage(Wnd, WM_CUT, 0, 0); } },
        { "its insert undone", [&] { SendMessage(Wnd, WM_UNDO, 0, 0); } },
        { "the text replaced", [&] { Edit->SetRichText(u"{\\rtf1 new}"); } },
        { "another object put in its place", [&] { InsertFake({}); } },
    };
    for (const auto& W : Ways) {
        Edit->SetText(u"ab");
        Editor().SetSel(1, 1);
        TFakeObject* Fake = InsertFake({});
        // The extra reference keeps the fake and its log alive after the document drops it.
        const IPtr<IOleObject> Keep(Fake);
        W.Take();
        EXPECT_EQ(Fake->Calls, (std::vector<std::string> { "close 1" })) << W.Way;
        // Only the replacing insert leaves a U+FFFC in the text, since the new object takes the
        // old one's place.
        EXPECT_EQ(Editor().Document().Text().find(u"\uFFFC") != String::npos,
            std::string(W.Way) == "another object put in its place")
            << W.Way;
    }
    // Undone, a deletion brings the object back and asks nothing more of it;
    // letting the text go later closes what it holds once.
    Edit->SetText(u"ab");
    Editor().SetSel(1, 1);
    TFakeObject* Fake = InsertFake({});
    const IPtr<IOleObject> Keep(Fake);
    // A new look of itself (its aspect set again) is no deletion.
    ASSERT_EQ(Edit->RichEditOle()->SetDvaspect(0, DVASPECT_CONTENT), S_OK);
    Editor().SetSel(0, 0);
    SendMessage(Wnd, WM_CHAR, 'y', 0);
    EXPECT_TRUE(Fake->Calls.empty());
    Editor().SetSel(2, 2);
    SendMessage(Wnd, WM_KEYDOWN, VK_DELETE, 0);
    // Undo restores the one object without another call to it.
    SendMessage(Wnd, WM_UNDO, 0, 0);
    EXPECT_EQ(Editor().Document().Objects().size(), 1u);
    EXPECT_EQ(Fake->Calls, (std::vector<std::string> { "close 1" }));
    Edit->Clear();
    // Clearing closes the restored object, so the log holds two closes in all.
    EXPECT_EQ(Fake->Calls, (std::vector<std::string> { "close 1", "close 1" }));
}

TEST_F(RichEditObjects, AnObjectWhoseCloseFreesTheControlEndsTheEdit)
{
    Edit->SetText(u"ab");
    Editor().SetSel(1, 1);
    TFakeObject* First = InsertFake({});
    Editor().SetSel(2, 2);
    TFakeObject* Second = InsertFake({});
    // Own references, since freeing the control drops the document's.
    const IPtr<IOleObject> KeepFirst(First), KeepSecond(Second);
    bool Told = false;
    Edit->OnChange = [&](TObject*) { Told = true; };
    First->OnClose = [&] {
        // The control is freed from inside its own deletion, while it is still walking the
        // objects.
        Edit->Free();
        Edit = nullptr;
    };
    const HWND Wnd = Edit->Handle();
    Editor().SetSel(1, 3);
    SendMessage(Wnd, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(Edit, nullptr);
    EXPECT_FALSE(IsWindow(Wnd));
    EXPECT_EQ(First->Calls, (std::vector<std::string> { "close 1" }));
    // The window went before its turn came, and its change is told to nobody.
    EXPECT_TRUE(Second->Calls.empty());
    EXPECT_FALSE(Told);
    // Drains queued messages so anything left for the destroyed window is handled here, not in
    // TearDown.
    Pump();
}

TEST_F(RichEditObjects, AnObjectActiveInPlaceIsLeftAloneAndDeactivatedBeforeClosing)
{
    Edit->SetText(u"ab");
    Editor().SetSel(1, 1);
    TFakeObject* Active = InsertFake({ { 0, u"&Edit", 0, OnMenu } }, REO_INPLACEACTIVE);
    // Keeps the fake alive past Clear for the check of its log; _Release at the end balances it.
    Active->_AddRef();
    auto* Own = New<TPopupMenu>(Edit);
    Own->Items()->Add(New<TMenuItem>(Own));
    // While the object is active in place the own menu comes back as it was: still one item, no
    // verbs or properties added.
    EXPECT_EQ(Edit->ObjectPopupMenu(Own), Own);
    EXPECT_EQ(Own->Items()->Count(), 1);
    // The properties dialog is refused for an object active in place.
    EXPECT_FALSE(Edit->ObjectPropertiesDialog());
    // The container has no in-place frame to give.
    IPtr<IOleInPlaceFrame> Frame;
    IPtr<IOleInPlaceUIWindow> Doc;
    OLEINPLACEFRAMEINFO Info;
    EXPECT_EQ(Edit->OleCallback()->GetInPlaceContext(Frame, Doc, Info), E_NOTIMPL);
    EXPECT_EQ(Edit->OleCallback()->ShowContainerUI(false), E_NOTIMPL);
    Edit->Clear();
    // The control deactivates the object before closing it.
    EXPECT_EQ(Active->Calls, (std::vector<std::string> { "deactivate", "close 1" }));
    Active->_Release();
}

TEST_F(RichEditObjects, WhatTheVerbMenuAddsToTheOwnMenuGoesWithIt)
{
    Editor().SetSel(0, 0);
    InsertFake({ { 0, u"&Edit", 0, OnMenu }, { 1, u"&Print", 0, OnMenu } });
    auto* Own = New<TPopupMenu>(Edit);
    // An own menu with two items that the control must add to and later restore.
    for (const Char* Caption : { u"Cut", u"Copy" }) {
        auto* Item = New<TMenuItem>(Own);
        Item->SetCaption(Caption);
        Own->Items()->Add(Item);
    }
    // A second call rebuilds rather than adds again, so both rounds show the same five entries.
    for (Integer Round = 0; Round < 2; ++Round) {
        EXPECT_EQ(Edit->ObjectPopupMenu(Own), Own);
        // The control appends a separator, the properties entry and a submenu named by the short
        // user type holding the verbs.
        EXPECT_EQ(Captions(Own), (std::vector<std::string> { "Cut", "Copy", "-", "Sketch Properties", "Sketch" }));
        EXPECT_EQ(Captions(Own->Items()->Items(4)), (std::vector<std::string> { "&Edit", "&Print" }));
    }
    Edit->FreeVerbMenu(); // the menu closed
    // Freeing the verb menu takes out only what was added; the own items stay.
    EXPECT_EQ(Captions(Own), (std::vector<std::string> { "Cut", "Copy" }));
    Edit->ObjectPopupMenu(Own);
    // The own menu freed first, then the control: nothing is freed twice.
    Own->Free();
    Edit->Free();
    Edit = nullptr;
    Pump();
}

TEST_F(RichEditObjects, ALinksPrimaryVerbGivesItsSourceToTheOpenerAsOneArgument)
{
    Testing::TTempFolder Bin, Work;
    // A recorder named as the desktop opener sits in a temporary folder put first on PATH, so the
    // control runs it and its arguments are recorded.
    Testing::TRecorder Opener { Bin / "xdg-open", Work / "opened" };
    Testing::TScopedEnv Path { "PATH", Bin.Path().string() + ":" + std::getenv("PATH") };
    // An executable that would leave a mark if it ran.
    const fs::path Program = Work / "tool; touch x";
    Testing::TRecorder Trap { Program, Work / "ran" };
    // The web source mixes a space, quotes, & and $(...), each of which a shell would act on.
    const String Sources[] = { UTF8ToString(Program.string()), u"https://example.com/a b?q=\"x\"&$(touch y)" };
    for (const String& Source : Sources) {
        Editor().SetSel(0, 0);
        InsertLink(Source);
        TPopupMenu* Menu = Edit->ObjectPopupMenu(nullptr);
        ASSERT_EQ(Captions(Menu), (std::vector<std::string> { "Link Properties", "&Open" }));
        // Item 1 is the link's primary verb.
        Menu->Items()->Items(1)->Click();
    }
    // Through the link page too: "Open Source" shows the object (verb -1).
    REOBJECT Link;
    ASSERT_EQ(Edit->RichEditOle()->GetObject(REO_IOB_SELECTION, Link, REO_GETOBJ_ALL_INTERFACES), S_OK);
    IPtr<IOleUILinkInfo> Info = NewIntf<IOleUILinkInfo, TXRichEditOleUILinkInfo>(Edit, Link);
    // The selected link is the last one inserted, Sources[1], so that source is opened twice in
    // all.
    EXPECT_EQ(Info->OpenLinkSource(Info->GetNextLink(0)), S_OK);
    // The openers start without waiting, so their runs are collected only once all have finished.
    WaitForStartedPrograms();
    // The openers ran side by side: their order is theirs.
    std::vector<Testing::TRecorder::TArgs> Opened = Opener.Runs();
    std::sort(Opened.begin(), Opened.end());
    EXPECT_EQ(Opened,
        (std::vector<Testing::TRecorder::TArgs> { { Program.string() }, { U8(Sources[1]) }, { U8(Sources[1]) } }));
    EXPECT_TRUE(Trap.Runs().empty());
    EXPECT_FALSE(fs::exists(Work / "x"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "y"));
}

TEST_F(RichEditObjects, PropertiesShowALinkAsItsIconOrItsPicture)
{
    Testing::TTempFolder Work;
    const fs::path Photo = Work / "photo.png";
    // An external image tool writes an 8x5 PNG; the test stops if it fails.
    ASSERT_EQ(Testing::RunTool({ "convert", "-size", "8x5", "xc:green", "PNG24:" + Photo.string() }).ExitCode, 0);
    Edit->SetTitle(u"Notes");
    Application->SetTitle(u"Lumeno");
    InsertLink(UTF8ToString(Photo.string()));
    const TRichPicture Content = Editor().Document().Objects()[0].Picture;
    EXPECT_EQ(Content.Width, 8); // the linked file's own picture
    std::vector<std::string> Seen;
    ObjectPropertiesHook = [&](TXObjectPropertiesData& Data) {
        Seen = { U8(Data.Caption), U8(Data.Type), U8(Data.Location), U8(Data.LinkSource) };
        Data.Aspect = DVASPECT_ICON;
        return true;
    };
    // Cleared first so Modified afterwards proves the dialog's change marked the control.
    Edit->SetModified(false);
    EXPECT_TRUE(Edit->ObjectPropertiesDialog());
    EXPECT_EQ(Seen,
        (std::vector<std::string> { "Link Properties", "Link to photo.png", "Notes - Lumeno", Photo.string() }));
    const TRichObject Iconic = Editor().Document().Objects()[0];
    // Switching to the icon aspect replaces the shown picture while the link source stays.
    EXPECT_NE(Iconic.Picture, Content);
    EXPECT_EQ(ObjectLinkSource(Iconic), UTF8ToString(Photo.string()));
    EXPECT_TRUE(Edit->Modified());
    REOBJECT Shown;
    Edit->RichEditOle()->GetObject(0, Shown, REO_GETOBJ_ALL_INTERFACES);
    EXPECT_EQ(Shown.dvaspect, DVASPECT_ICON);
    // Back to its content, then to another source.
    ObjectPropertiesHook = [&](TXObjectPropertiesData& Data) {
        Data.Aspect = DVASPECT_CONTENT;
        // The new source is taken as it stands, here a web address instead of a file.
        Data.LinkSource = u"https://example.com/report";
        return true;
    };
    EXPECT_TRUE(Edit->ObjectPropertiesDialog());
    EXPECT_EQ(ObjectLinkSource(Editor().Document().Objects()[0]), u"https://example.com/report");

    // A picture cannot become an icon: the icon would be all a save keeps.
    Edit->Clear();
    TRichDocument Doc;
    TRichObject Pic;
    Pic.Picture = Content;
    // A plain picture object with no link source.
    Doc.Append(u"\uFFFC", TRichCharFormat(), { Pic });
    Editor().SetDocument(Doc);
    Editor().SetSel(0, 1);
    ObjectPropertiesHook = [](TXObjectPropertiesData& Data) {
        EXPECT_EQ(U8(Data.Caption), "Picture Properties");
        EXPECT_FALSE(Data.LinkInfo);
        Data.Aspect = DVASPECT_ICON;
        return true;
    };
    EXPECT_TRUE(Edit->ObjectPropertiesDialog());
    // The dialog still returns true, but the picture is kept unchanged.
    EXPECT_EQ(Editor().Document().Objects()[0].Picture, Content);
}

TEST_F(RichEditObjects, GalleryAnEditorWithAPictureItsVerbMenuAndPasteSpecial)
{
    const RawBytes Photo = RichTesting::SolidPng(64, 40, "#3070b0");
    // Each pass lays the same scene out at one scale; Px maps 96-based lengths, e.g. Px(400) is
    // 600 at 144.
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        // Shared fonts are rebuilt after the pixels-per-inch change so their metrics follow the
        // new scale.
        InitSharedFonts();
        const auto Px = [Dpi](Integer V) { return MulDiv(V, Dpi, 96); };
        Form->SetBounds(100, 100, Px(420), Px(240));
        Edit->SetBounds(Px(10), Px(10), Px(400), Px(220));
        // A negative height sets the character height in pixels, excluding internal leading.
        Edit->Font()->SetHeight(-Px(14));
        Edit->SetRichText(
            UTF8ToString("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\fs24 "
                         "{\\b Trip notes}\\par The lake at dawn: {\\pict\\pngblip\\picwgoal1440\\pichgoal900 " +
                RichTesting::Hex(Photo) + "}\\par The plan, linked: }"));
        // The caret goes to the end so the link follows the last line of text.
        Editor().SetSel(Editor().Document().Length(), Editor().Document().Length());
        InsertLink(u"/home/ann/plan.ods");
        Form->Show();
        Pump();
        SavePicture(Form->Handle(), "richedit-object-editor-" + std::to_string(Dpi) + ".png");

        // A right click on the selected link opens its verb menu.
        Testing::TModalScript Script;
        // The script runs while the menu's modal loop is active and closes it, which lets
        // SendMessage below return.
        Script.Start({ [&] {
            TPopupMenu* Menu = Edit->VerbMenu();
            ASSERT_TRUE(Menu && Menu->IsOpen());
            RECT F, M;
            GetWindowRect(Form->Handle(), &F);
            GetWindowRect(Menu->LevelHandle(0), &M);
            TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>()), Level(MakeOwned<TBitmap>());
            ASSERT_TRUE(GetWindowBitmap(Form->Handle(), Shot.get()));
            ASSERT_TRUE(GetWindowBitmap(Menu->LevelHandle(0), Level.get()));
            // The menu's own window is drawn onto the form shot at its offset from the form,
            // giving one picture.
            Shot->Canvas()->Draw(M.left - F.left, M.top - F.top, Level.get());
            RichTesting::SaveRendering(Shot.get(), "richedit-object-verb-menu-" + std::to_string(Dpi) + ".png");
            Menu->CloseMenu();
        } });
        POINT At { Px(250), Px(150) };
        ClientToScreen(Form->Handle(), &At);
        // WM_CONTEXTMENU carries screen coordinates, so the client point is converted first.
        SendMessage(Edit->Handle(), WM_CONTEXTMENU, WPARAM(Edit->Handle()), MAKELPARAM(At.x, At.y));
        EXPECT_TRUE(Script.Done());
        EXPECT_EQ(Edit->VerbMenu(), nullptr); // gone with the closed menu

        // Paste Special over what a link, rich text and text put there.
        PutClipboard({ { CF_LINKSOURCE(), "/home/ann/budget.ods" },
            { RegisterClipboardFormat(u"Rich Text Format"), "{\\rtf1 x}" }, { CF_TEXT, "x" } });
        Script.Start({ [&] {
            TCustomForm* Dialog = ::Screen->ActiveForm();
            ASSERT_TRUE(Dialog && Dialog != Form);
            EXPECT_EQ(U8(Dialog->Caption()), "Paste Special");
            Pump();
            SavePicture(Dialog->Handle(), "richedit-paste-special-" + std::to_string(Dpi) + ".png");
            // Closing through the system menu cancels, so the dialog reports false and nothing is
            // pasted.
            PostMessage(Dialog->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        } });
        EXPECT_FALSE(Edit->PasteSpecialDialog());
        EXPECT_TRUE(Script.Done());
        Form->Hide();
        // Cleared so the next pass starts from an empty control.
        Edit->Clear();
    }
    ::Screen->SetPixelsPerInch(96);
    InitSharedFonts();
}
