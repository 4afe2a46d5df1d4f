// Table-of-contents panels: one panel per item of a table, with its
// picture, its description rendered from rich text and a check box or a
// link per action; a click runs the action.
//
//     FillTocPanels(Panels, Toc, Groups, OnAction, OnHide, true);
//
// Handlers may refill or free the panels: a click touches nothing freed
// afterwards.
#pragma once
#include "framework/graphics/XImageCtrls.h"
#include "framework/graphics/XImagePanels.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/forms/XSpark.Toc.h"
#include "platform/vcl/ExtCtrls.h"
#include <functional>

enum TXTocLinkAlign { talImage, talText };
X_ENUM_INFO(TXTocLinkAlign, talImage, talText)

using TXTocActionEvent = std::function<void(TObject* Sender, TXTocItem* TocItem, TXTocActionItem* ActionItem)>;
// Whether an action of an item may run.
using TXTocActionFilter = std::function<bool(TXTocItem* TocItem, TXTocActionItem* ActionItem)>;
// Each item before its panel is made.
using TXTocItemCallback = std::function<void(TXTocItem* TocItem)>;

class TXRichEdit;

// Renders Text (rich text, or plain) Width pixels wide and at most
// PageHeight high into Bitmap (24-bit, white, as high as the text),
// through a hidden rich edit on Owner, made at the first render into Edit
// and kept there for the next; false when not all of it fit.
// Replaceable, so tests can count the renders.
using TXTocTextRenderer = bool (*)(TWinControl* Owner, TXRichEdit*& Edit, const String& Text, TBitmap* Bitmap,
    Integer Width, Integer PageHeight);
extern TXTocTextRenderer TocTextRenderer;
bool RenderTocText(TWinControl* Owner, TXRichEdit*& Edit, const String& Text, TBitmap* Bitmap, Integer Width,
    Integer PageHeight);

class TXITocPanels;

class TXITocPanel : public TXIPanel {
    X_CLASS(TXITocPanel, TXIPanel)
public:
    void Create(TComponent* AOwner) override;
    void LoadData() override;
    void AfterAdd() override;

    // Places picture, description and action controls; the description is
    // rendered again only when its text or width changed.
    void Arrange();
    TXImage* Picture() const { return FPicture; }
    const String& Description() const { return FDescription; }
    // Where the description shows; empty when it does not.
    const TRect& TextRect() const { return FTextRect; }
    // The description as shown: the rendered bitmap.
    TImage* TextImage() const { return FTextImage; }
    const std::vector<TControl*>& ActionControls() const { return FActionControls; }
    TXTocItem* Item() const;
    // A click on the picture (Control null) or on an action control.
    void RunAction(Integer ActionIndex, TControl* Control);

protected:
    void Resize() override;

private:
    // One arrangement at the present width.
    void PlaceParts();

    TXImage* FPicture = nullptr; // a child
    String FDescription;
    TImage* FTextImage = nullptr; // a child
    TRect FTextRect {};
    // The hidden child rendering the description, made at the first render:
    // a panel renders again at each new width.
    TXRichEdit* FTextEdit = nullptr;
    // What the bitmap was rendered from.
    String FRenderedText;
    Integer FRenderedWidth = -1;
    std::vector<TControl*> FActionControls; // children
    bool FArranging = false;
    // The height the group last placed the panels below for.
    Integer FPlacedHeight = -1;
};

class TXITocPanels : public TXICustomPanels {
    X_CLASS(TXITocPanels, TXICustomPanels)
public:
    void Create(TComponent* AOwner) override;

    TXTocLinkAlign LinkAlign() const { return FLinkAlign; }
    void SetLinkAlign(TXTocLinkAlign Value) { FLinkAlign = Value; }
    TXGlyphGroup* GlyphGroup() const { return FGlyphGroup; }

    // Args from the action's argument for the language; an action the
    // filter refuses ends there (handled, nothing run); then Execute (files
    // and addresses through the item's RunOwnAction); a handled action of an
    // item in a table is logged there.
    virtual void DoTocAction(TXITocPanel* Panel, TXTocItem* Item, bool& Handled, TXTocActionItem* Action);

    // The two backgrounds, of the groups and of a group selected.
    void SetBackgroundColors(TColor Group, TColor SelectedGroup);
    // Normal and hot items (the normal one is the panels' colour), and
    // their texts.
    void SetButtonColors(TColor Normal, TColor Hot, TColor NormalText, TColor HotText);

    TXTocActionEvent OnTocAction;
    TXTocActionFilter OnActionFilter;
    TXTocItemCallback OnItem;

private:
    TXTocLinkAlign FLinkAlign = talImage;
    TXGlyphGroup* FGlyphGroup = nullptr; // a sub-component
};

// The scroll box the panels show in: its gear Groups (owned, Host the
// box), coloured from its skin's style.
class TXITocPanelsBox : public TXICustomPanelsBox {
    X_CLASS(TXITocPanelsBox, TXICustomPanelsBox)
public:
    void Create(TComponent* AOwner) override;
    void Loaded() override;
    TXITocPanels* Groups() const { return FGroups; }
    // Full width, then the panels placed again.
    void UpdateLayout() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The gear the box makes at its creation.
    virtual TXITocPanels* NewGroups();

private:
    TXITocPanels* FGroups = nullptr; // a sub-component
    void TakeStyleColors();
};

// Rebuilds every group and panel from the table (see the unit's notes).
void FillTocPanels(TXICustomPanels* Panels, TXTocCollection* Items, TXTocGroupCollection* Groups,
    const TXTocActionEvent& OnTocAction, const TNotifyEvent& OnItemHide, bool Grouped);
// Check boxes of the panel take their actions' checked states.
void UpdateTocPanelChecks(TXIPanel* Panel);
