// The frames of the calendar windows talk to their data gear through the
// base here: a frame keeps the gear (not owned), fills its controls from
// the gear's current object (LoadData), writes them back (StoreData) and
// reports each change (DataChanged). The tree frame lists the objects and
// hands selection changes, Delete and "change icon" to the gear.
//
//     auto* Tree = New<TXVTreeFre>(Form);
//     Tree->SetParent(Form);
//     Tree->SetGear(Gear);                // the gear's View is the tree
//     Gear->AddNode(nullptr, Journal, false);
#pragma once
#include "calendar_windows/XVGears.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

class TXVDataSkinFre : public TFrame {
    X_CLASS(TXVDataSkinFre, TFrame)
    X_DECLARE_MESSAGES(TXVDataSkinFre)
public:
    // Listens to language changes until it is freed.
    void AfterConstruction() override;
    void BeforeDestruction() override;
    // A parent window re-captions the frame.
    void SetParent(TWinControl* AParent) override;

    TXVTreeGear* Gear() const { return FGear; }

    // Captions in the current language.
    virtual void LanguageChanged() { }
    // Keeps the gear; answers the frame.
    virtual TXVDataSkinFre* SetGear(TXVTreeGear* Gear);
    // The controls from the gear's current object.
    virtual void LoadData() { }
    // The controls into the gear's current object.
    virtual void StoreData() { }

    // Tells the gear that the user changed something.
    void DataChanged();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void XMSkinChanged(TMessage& Message);

private:
    void LanguageHook() { LanguageChanged(); }
    TXVTreeGear* FGear = nullptr;
};

class TXVTreeFre : public TXVDataSkinFre {
    X_CLASS(TXVTreeFre, TXVDataSkinFre)
public:
    void Create(TComponent* AOwner) override;
    // The gear lets go of the tree.
    void BeforeDestruction() override;
    void LanguageChanged() override;
    // The gear's View becomes the tree, whose selection events go to it.
    TXVDataSkinFre* SetGear(TXVTreeGear* Gear) override;

    TXTreeView* View() const { return FView; }
    TImageList* ViewImages() const { return FViewImages; }
    TPopupMenu* PopupMenu1() const { return FPopupMenu1; }
    TAction* actChangeIcon() const { return FactChangeIcon; }
    TAction* actDelete() const { return FactDelete; }

    void ViewKeyUp(TObject* Sender, Word& Key, TShiftState Shift);
    void actChangeIconExecute(TObject* Sender);
    void actDeleteExecute(TObject* Sender);

private:
    TXTreeView* FView = nullptr;
    TImageList* FViewImages = nullptr;
    TPopupMenu* FPopupMenu1 = nullptr;
    TActionList* FActionList = nullptr;
    TAction* FactChangeIcon = nullptr;
    TAction* FactDelete = nullptr;
};
