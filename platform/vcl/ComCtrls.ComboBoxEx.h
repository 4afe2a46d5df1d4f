// The extended combo box: a drop-down list whose items carry pictures of
// an image list beside their captions, indented by levels of 10 pixels.
// It is always owner drawn; a selected entry may show a picture of its
// own (SelectedImageIndex), and the box shows the selected item's:
//
//     auto* Drives = New<TComboBoxEx>(Form);
//     Drives->SetParent(Form);
//     Drives->SetImages(DriveIcons);
//     Drives->ItemsEx()->AddItem(u"Card (/dev/sdb1)", 2, 2, -1, 0, nullptr);
//     Drives->SetItemIndex(0);
//
// Items are added through ItemsEx; Items() holds their captions (and Data
// as the objects) in the same order.
#pragma once
#include "platform/rtl/Collection.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"

class TCustomComboBoxEx;

class TComboExItem : public TCollectionItem {
    X_CLASS(TComboExItem, TCollectionItem)
public:
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value);
    // Pictures of the box's image list; -1 for none. The selected picture
    // shows while the item is selected, -1 there meaning ImageIndex.
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    Integer SelectedImageIndex() const { return FSelectedImageIndex; }
    void SetSelectedImageIndex(Integer Value);
    Integer OverlayImageIndex() const { return FOverlayImageIndex; }
    void SetOverlayImageIndex(Integer Value);
    // Levels of 10 pixels (at 96 dpi) in the drop-down list; negative is 0.
    Integer Indent() const { return FIndent; }
    void SetIndent(Integer Value);
    void* Data() const { return FData; }
    void SetData(void* Value);
    String GetDisplayName() override { return FCaption; }
    void Assign(TPersistent* Source) override;

private:
    String FCaption;
    Integer FImageIndex = -1;
    Integer FSelectedImageIndex = -1;
    Integer FOverlayImageIndex = -1;
    Integer FIndent = 0;
    void* FData = nullptr;
};

class TComboExItems : public TCollection {
    X_CLASS(TComboExItems, TCollection)
public:
    void Create(TCustomComboBoxEx* AOwner);
    TComboExItem* Add() { return static_cast<TComboExItem*>(TCollection::Add()); }
    TComboExItem* Items(Integer Index) const { return static_cast<TComboExItem*>(TCollection::Items(Index)); }
    TComboExItem* AddItem(const String& Caption, Integer ImageIndex, Integer SelectedImageIndex,
        Integer OverlayImageIndex, Integer Indent, void* Data);
    TPersistent* GetOwner() override;

protected:
    void Update(TCollectionItem* Item) override;

private:
    TCustomComboBoxEx* FOwner = nullptr;
};

enum TComboBoxExStyle { csExDropDown, csExSimple, csExDropDownList };

class TCustomComboBoxEx : public TCustomComboBox {
    X_CLASS(TCustomComboBoxEx, TCustomComboBox)
    X_DECLARE_MESSAGES(TCustomComboBoxEx)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;
    ~TCustomComboBoxEx() override;

    TComboExItems* ItemsEx() const { return FItemsEx.get(); }
    TCustomImageList* Images() const { return FImages; }
    // The item height follows the pictures and the font.
    void SetImages(TCustomImageList* Value);
    TComboBoxExStyle StyleEx() const { return FStyleEx; }
    // Every style is a drop-down list here: nothing is typed into the box.
    void SetStyleEx(TComboBoxExStyle Value) { FStyleEx = Value; }

    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) override;
    void CMFontChanged(TMessage& Message);

private:
    friend class TComboExItems;
    // Items() takes the captions and data of ItemsEx again.
    void ItemsExChanged();
    void UpdateItemHeight();

    TOwnedPtr<TComboExItems> FItemsEx;
    TCustomImageList* FImages = nullptr;
    TComboBoxExStyle FStyleEx = csExDropDownList;
};

class TComboBoxEx : public TCustomComboBoxEx {
    X_CLASS(TComboBoxEx, TCustomComboBoxEx)
};
