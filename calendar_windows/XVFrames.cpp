/*
 * Implements the frame base that binds a frame to a data gear, and the tree frame built on it. The
 * base listens for language changes between construction and destruction and re-captions when it
 * gets a parent. It holds the gear through a free notification, so a freed gear is forgotten, and
 * it reports edits to the gear as a data-changed command. The tree frame builds its tree view,
 * image list, two actions and popup menu in code. Giving it a gear makes the tree the gear's view
 * and routes selection changes, the Delete key and both actions through the frame's current gear,
 * so none of them reaches a gear that is gone.
 */
#include "calendar_windows/XVFrames.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XSkin.h"
#include "platform/rtl/LifeWatch.h"

X_REGISTER_CLASS(TXVDataSkinFre)
X_REGISTER_CLASS(TXVTreeFre)

X_MESSAGES(TXVDataSkinFre)
{
    X_MESSAGE(XM_SKINCHANGED, XMSkinChanged);
}

namespace {

constexpr Cardinal wChangeIcon = 0x81009789u;
constexpr Cardinal wDelete = 0x8100589Cu;
constexpr Word KeyDelete = 46;

}

// ---- TXVDataSkinFre ----

void TXVDataSkinFre::AfterConstruction()
{
    inherited::AfterConstruction();
    // Once the descendant's controls exist: registering re-captions at once.
    RegisterLanguageListener(TXAnyProcedure::Method<&TXVDataSkinFre::LanguageHook>(this));
}

void TXVDataSkinFre::BeforeDestruction()
{
    // Undoes the registration with the same method binding used in AfterConstruction, before the
    // inherited teardown runs.
    UnregisterLanguageListener(TXAnyProcedure::Method<&TXVDataSkinFre::LanguageHook>(this));
    inherited::BeforeDestruction();
}

void TXVDataSkinFre::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    // Only a non-null parent re-captions; setting the parent to null leaves the captions as they
    // are.
    if (AParent)
        LanguageChanged();
}

TXVDataSkinFre* TXVDataSkinFre::SetGear(TXVTreeGear* Gear)
{
    // An unchanged gear does nothing, so the free notification is never requested twice; the old
    // gear's request is removed before the new gear is asked.
    if (FGear != Gear) {
        if (FGear)
            FGear->RemoveFreeNotification(this);
        FGear = Gear;
        if (FGear)
            FGear->FreeNotification(this);
    }
    return this;
}

void TXVDataSkinFre::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // Clearing the pointer when that gear is freed is what lets every handler that reads Gear()
    // test it for null.
    if (Operation == opRemove && AComponent == FGear)
        FGear = nullptr;
}

void TXVDataSkinFre::DataChanged()
{
    // Without a gear the change is dropped; with one, xcDataChanged reaches the gear's
    // DoIntCommand, which sets Dirty.
    if (FGear)
        FGear->IntCommand(this, 0, xhtCustom, {}, xcDataChanged, {});
}

void TXVDataSkinFre::XMSkinChanged(TMessage& Message)
{
    ApplySkinComponents(this);
}

// ---- TXVTreeFre ----

void TXVTreeFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetBounds(0, 0, 250, 257);

    FViewImages = New<TImageList>(this);
    FViewImages->SetName(u"ViewImages");
    FViewImages->SetSize(16, 16);

    FActionList = New<TActionList>(this);
    FactChangeIcon = New<TAction>(this);
    FactChangeIcon->SetName(u"actChangeIcon");
    FactChangeIcon->OnExecute = [this](TObject* Sender) { actChangeIconExecute(Sender); };
    FactChangeIcon->SetActionList(FActionList);
    FactDelete = New<TAction>(this);
    FactDelete->SetName(u"actDelete");
    FactDelete->OnExecute = [this](TObject* Sender) { actDeleteExecute(Sender); };
    FactDelete->SetActionList(FActionList);

    FPopupMenu1 = New<TPopupMenu>(this);
    FPopupMenu1->SetName(u"PopupMenu1");
    // A null entry becomes a separator item, so the menu reads change icon, separator, delete.
    for (TBasicAction* Action : std::initializer_list<TBasicAction*> { FactChangeIcon, nullptr, FactDelete }) {
        auto* Item = New<TMenuItem>(this);
        if (Action)
            Item->SetAction(Action);
        else
            Item->SetCaption(u"-");
        FPopupMenu1->Items()->Add(Item);
    }

    FView = New<TXTreeView>(this);
    FView->SetName(u"View");
    FView->SetAlign(alClient);
    FView->SetShowLines(false);
    FView->SetShowButtons(false);
    FView->SetShowRoot(false);
    FView->SetImages(FViewImages);
    FView->SetPopupMenu(FPopupMenu1);
    FView->OnKeyUp = [this](TObject* Sender, Word& Key, TShiftState Shift) { ViewKeyUp(Sender, Key, Shift); };
    FView->SetParent(this);
}

void TXVTreeFre::BeforeDestruction()
{
    // The view is detached only while the gear still points at this frame's tree, so a gear that
    // has moved to another view keeps that view.
    if (TXVTreeGear* G = Gear(); G && G->View() == FView)
        G->SetView(nullptr);
    inherited::BeforeDestruction();
}

void TXVTreeFre::LanguageChanged()
{
    FactChangeIcon->SetCaption(LgWord(wChangeIcon));
    FactDelete->SetCaption(LgWord(wDelete));
}

TXVDataSkinFre* TXVTreeFre::SetGear(TXVTreeGear* Gear)
{
    // The handlers are installed even for a null gear; they look up the gear on each call, so they
    // do nothing until a gear is set.
    inherited::SetGear(Gear);
    if (Gear)
        Gear->SetView(FView);
    // Through the frame: a gear freed first is forgotten by it.
    FView->OnChange = [this](TObject* Sender, TTreeNode* Node) {
        if (TXVTreeGear* G = this->Gear())
            G->ViewChange(Sender, Node);
    };
    FView->OnChanging = [this](TObject* Sender, TTreeNode* Node, bool& Allow) {
        if (TXVTreeGear* G = this->Gear())
            G->ViewChanging(Sender, Node, Allow);
    };
    return this;
}

void TXVTreeFre::ViewKeyUp(TObject* Sender, Word& Key, TShiftState Shift)
{
    // The key is handled on key-up and passed to DeleteSelected, which asks for confirmation
    // itself.
    if (Key == KeyDelete)
        if (TXVTreeGear* G = Gear())
            G->DeleteSelected();
}

void TXVTreeFre::actChangeIconExecute(TObject* Sender)
{
    if (TXVTreeGear* G = Gear())
        G->ChangeIcon();
}

void TXVTreeFre::actDeleteExecute(TObject* Sender)
{
    if (TXVTreeGear* G = Gear())
        G->DeleteSelected();
}
