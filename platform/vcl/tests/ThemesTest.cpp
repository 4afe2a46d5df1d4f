/*
 * Checks that only the system style is available: style services stay disabled, unknown style
 * names are rejected, and a system colour maps to itself. It also checks that the style engine
 * finds hooks by control class, falling back to an ancestor's hooks when a class has none. The
 * second test draws the popup-menu separator into a bitmap and checks its two-pixel height of
 * shadow over highlight.
 */
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Themes.h"
#include <gtest/gtest.h>

namespace {

// Empty hook and list-view subclasses, used only as class identities in the hook registration
// lookups below.
class TMyListHook : public TListViewStyleHook {
    X_CLASS_TEMPLATE(TMyListHook, TListViewStyleHook, u"TMyListHook")
};
class TMyListView : public TCustomListView {
    X_CLASS_TEMPLATE(TMyListView, TCustomListView, u"TMyListView")
};

}

TEST(Styles, OnlyTheSystemStyleAndItsHooksByControlClass)
{
    EXPECT_TRUE(StyleServices()->IsSystemStyle());
    EXPECT_FALSE(StyleServices()->Enabled());
    EXPECT_FALSE(TStyleManager::IsCustomStyleActive());
    EXPECT_EQ(TStyleManager::Style(u"windows"), StyleServices());
    EXPECT_EQ(TStyleManager::Style(u"Carbon"), nullptr);
    EXPECT_FALSE(TStyleManager::TrySetStyle(u"Carbon"));
    EXPECT_EQ(StyleServices()->GetSystemColor(clBtnFace), clBtnFace);

    TCustomStyleEngine* Engine = TStyleManager::Engine();
    ASSERT_NE(Engine, nullptr);
    EXPECT_NE(Engine->ClassType(), TCustomStyleEngine::StaticClass());
    // A descendant without hooks of its own gets its ancestor's.
    EXPECT_EQ(Engine->StyleHooks(TMyListView::StaticClass()),
        (std::vector<TClass> { TListViewStyleHook::StaticClass() }));
    // Replacing the list view's hook, as the program's list unit does.
    Engine->UnRegisterStyleHook(TCustomListView::StaticClass(), TListViewStyleHook::StaticClass());
    Engine->RegisterStyleHook(TCustomListView::StaticClass(), TMyListHook::StaticClass());
    // Registering the same hook for the same class a second time throws instead of adding a
    // duplicate.
    EXPECT_THROW(Engine->RegisterStyleHook(TCustomListView::StaticClass(), TMyListHook::StaticClass()),
        EStyleEngineException);
    EXPECT_EQ(Engine->StyleHooks(TMyListView::StaticClass()), (std::vector<TClass> { TMyListHook::StaticClass() }));
    Engine->UnRegisterStyleHook(TCustomListView::StaticClass(), TMyListHook::StaticClass());
    // Puts the default hook back so later code sees the engine's original registration.
    Engine->RegisterStyleHook(TCustomListView::StaticClass(), TListViewStyleHook::StaticClass());
    TMessage M { WM_PAINT, 0, 0, 0 };
    // With only the system style, the engine leaves this WM_PAINT for a null control unhandled.
    EXPECT_FALSE(Engine->HandleMessage(nullptr, M));
}

TEST(Styles, TheSeparatorHasItsNaturalHeightOfShadowOverHighlight)
{
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetSize(10, 6);
    Bmp->Fill(clWhite);
    const TThemedElementDetails Separator = StyleServices()->GetElementDetails(teMenuPopupSeparator);
    EXPECT_EQ(StyleServices()->GetElementSize(Separator).Y, 2);
    // Fills rows 2 and 3 only; row 4 staying white shows nothing is painted below the rect.
    ASSERT_TRUE(StyleServices()->DrawElement(Bmp->Canvas(), Separator, Rect(0, 2, 10, 4)));
    EXPECT_EQ(Bmp->Pixel(5, 2), ColorToRGB(clBtnShadow));
    EXPECT_EQ(Bmp->Pixel(5, 3), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(Bmp->Pixel(5, 4), clWhite);
}
