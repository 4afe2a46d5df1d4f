/*
 * Provides a combo box that draws its own items in the active custom style's colours and can list
 * languages by a chosen kind of name. It also adds a tree view with check boxes and node events,
 * two tree helpers, and a list view style hook. When the unit starts, it swaps the class library's
 * list view hook for TXListViewStyleHook; when it ends, it removes that hook. The combo box keeps
 * its item height tied to its font: Create and every font change recompute it.
 */
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Locale.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "platform/rtl/Units.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Metrics.h"

X_REGISTER_CLASS(TXCustomComboBox)
X_REGISTER_CLASS(TXComboBox)
X_REGISTER_CLASS(TXCustomTreeView)
X_REGISTER_CLASS(TXTreeView)
X_REGISTER_CLASS(TXListViewStyleHook)

X_MESSAGES(TXCustomComboBox)
{
    X_MESSAGE(CN_DRAWITEM, CNDrawItem);
    X_MESSAGE(CM_FONTCHANGED, CMFontChanged);
}

namespace {

void InitLists()
{
    TCustomStyleEngine* Engine = TStyleManager::Engine();
    // Taking away a pair that is not registered changes nothing.
    Engine->UnRegisterStyleHook(TCustomListView::StaticClass(), TListViewStyleHook::StaticClass());
    // From here on, windows of TCustomListView and its descendants are styled by
    // TXListViewStyleHook.
    Engine->RegisterStyleHook(TCustomListView::StaticClass(), TXListViewStyleHook::StaticClass());
}

void DoneLists()
{
    // Without an engine there is nothing to unregister.
    if (TCustomStyleEngine* Engine = TStyleManager::Engine())
        Engine->UnRegisterStyleHook(TCustomListView::StaticClass(), TXListViewStyleHook::StaticClass());
}

}

X_UNIT(XSpark_VCL_Lists, "XSpark.VCL.Lists", ({ "XSpark.VCL", "Themes", "XCore.Locale" }), &InitLists, &DoneLists)

// ---- combo box ----

void TXCustomComboBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    UpdateItemHeight();
}

void TXCustomComboBox::UpdateItemHeight()
{
    // Font height -12 at 144 dpi gives 12 + MulDiv(6, 144, 96) = 12 + 9 = 21 pixels; without a
    // Screen, 96 dpi is assumed.
    const Integer PixelsPerInch = Screen ? Screen->PixelsPerInch() : 96;
    SetItemHeight(std::abs(Font()->Height()) + MulDiv(6, PixelsPerInch, 96));
}

void TXCustomComboBox::CMFontChanged(TMessage& Message)
{
    X_INHERITED_MESSAGE(Message);
    UpdateItemHeight();
}

void TXCustomComboBox::AddLanguage(Cardinal LangID)
{
    // A language is already listed when any item's object is a localized item with the same id;
    // DynamicCast yields null for other objects, so those are skipped.
    for (Integer I = 0; I < Items()->Count(); ++I)
        if (auto* Language = DynamicCast<TXLocalizedCollectionItem>(Items()->Objects(I));
            Language && Language->LgID() == LangID)
            return;
    TXQVLocale* Locale = QVLocale();
    if (!Locale)
        return;
    // An id the locale table does not know has no name to show (its ISO
    // name would be a lone "-"): no row. The hexadecimal id names any.
    const bool ById = FLangCaptionKind < 1 || FLangCaptionKind > 4;
    if (!ById && LangID != 0 && !XDetail::FindLocaleData(LangID))
        return;
    // The object comes from FindOrAddItem, so a later call with the same id finds it in the
    // duplicate check.
    Items()->AddObject(Locale->GetLocaleText(LangID, FLangCaptionKind), Locale->FindOrAddItem(LangID));
}

void TXCustomComboBox::CNDrawItem(TMessage& Message)
{
    auto* Item = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
    if (!Item)
        return;
    // The canvas is bound to the item's device context only for this one paint.
    auto* C = static_cast<TControlCanvas*>(Canvas());
    // DrawItem may run a handler that frees the combo box; after that, the canvas must not be
    // touched.
    TLifeWatch Watch(FLife);
    C->SetHandle(Item->hDC);
    C->Font()->Assign(Font());
    TCustomStyleServices* Style = StyleServices();
    TColor Brush = Color();
    // Each custom-style colour is taken only for a part listed in StyleElements; the others keep
    // the control's Color and Font.
    if (TStyleManager::IsCustomStyleActive()) {
        if (FStyleElements.Contains(seClient))
            Brush = Style->GetStyleColor(Enabled() ? scComboBox : scComboBoxDisabled);
        if (FStyleElements.Contains(seFont))
            C->Font()->SetColor(Style->GetStyleFontColor(Enabled() ? sfComboBoxItemNormal : sfComboBoxItemDisabled));
    }
    // A selected item overrides the style colours with the style's system highlight colours.
    if (Item->itemID >= 0 && (Item->itemState & ODS_SELECTED)) {
        Brush = Style->GetSystemColor(clHighlight);
        C->Font()->SetColor(Style->GetSystemColor(clHighlightText));
    }
    C->Brush()->SetColor(Brush);
    const TRect R { Item->rcItem.left, Item->rcItem.top, Item->rcItem.right, Item->rcItem.bottom };
    // A negative id carries no item, so the rectangle is only filled with the background brush.
    if (Item->itemID < 0)
        C->FillRect(R);
    else
        DrawItem(Item->itemID, R, OwnerDrawStateFromBits(Item->itemState));
    if (!Watch.Freed())
        C->SetHandle(nullptr);
    // A result of 1 tells the window the item was drawn.
    Message.Result = 1;
}

// ---- tree view ----

void TXCustomTreeView::SetCheckboxes(bool Value)
{
    // Setting the same value returns without touching the window.
    if (Value == FCheckboxes)
        return;
    FCheckboxes = Value;
    if (Value) {
        // Without a window, CreateParams adds the style bit when the window is made.
        if (HandleAllocated()) {
            const LONG_PTR Style = GetWindowLongPtr(Handle(), GWL_STYLE);
            SetWindowLongPtr(Handle(), GWL_STYLE, Style | LONG_PTR(TVS_CHECKBOXES));
            Invalidate();
        }
    } else if (Items()->Count() == 0)
        RecreateWnd();
}

void TXCustomTreeView::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    if (FCheckboxes)
        Params.Style |= TVS_CHECKBOXES;
}

bool TXCustomTreeView::CanChange(TTreeNode* Node)
{
    TLifeWatch Watch(FLife);
    // The inherited check may run a handler that frees the tree; a freed tree answers false and
    // runs nothing more.
    const bool Allowed = inherited::CanChange(Node);
    if (Watch.Freed())
        return false;
    if (Allowed)
        if (const TXTreeNodeEvent Handler = OnUpdateNode) {
            Handler(this, Node);
            if (Watch.Freed())
                return false;
        }
    return Allowed;
}

void TXCustomTreeView::Change(TTreeNode* Node)
{
    TLifeWatch Watch(FLife);
    inherited::Change(Node);
    if (Watch.Freed())
        return;
    // A null node means the selection was cleared.
    if (Node) {
        if (const TXTreeNodeEvent Handler = OnInitNode)
            Handler(this, Node);
    } else
        Fire(OnClearNode);
}

TTreeNode* FindTreeNodeByData(TCustomTreeView* Tree, void* Data)
{
    if (!Tree || !Data)
        return nullptr;
    // GetNext walks every node in tree order, children before the next sibling, so the first match
    // in that order wins.
    for (TTreeNode* Node = Tree->Items()->GetFirstNode(); Node; Node = Node->GetNext())
        if (Node->Data() == Data)
            return Node;
    return nullptr;
}

bool SetTreeNodeImage(TCustomTreeView* Tree, TTreeNode* Node, TXImageObject* Object)
{
    if (!Tree || !Node || !Tree->Images())
        return false;
    TCustomImageList* Images = Tree->Images();
    return XGuarded(xecReadFailed, false, [&] {
        TOwnedPtr<TBitmap> Picture(New<TBitmap>());
        Picture->SetPixelFormat(pf32bit);
        Picture->SetSize(Images->Width(), Images->Height());
        Picture->Canvas()->Brush()->SetColor(Tree->Color());
        const TRect Whole { 0, 0, Images->Width(), Images->Height() };
        Picture->Canvas()->FillRect(Whole);
        DrawImageObjectStretch(Picture->Canvas(), Whole, Object, XLanczosKernel());
        // An index of -1 means the node has no image yet: the bitmap is appended, and the node's
        // normal and selected indexes both point to it. Otherwise the node's slot is overwritten,
        // and every node using that index shows the new picture.
        if (Node->ImageIndex() == -1) {
            const Integer Index = Images->Add(Picture.get(), nullptr);
            Node->SetImageIndex(Index);
            Node->SetSelectedIndex(Index);
        } else
            Images->Replace(Node->ImageIndex(), Picture.get(), nullptr);
    });
}

// ---- style hook ----

void TXListViewStyleHook::Create(TWinControl* AControl)
{
    inherited::Create(AControl);
    SetOverrideEraseBkgnd(false);
}
