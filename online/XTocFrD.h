// The table-of-contents dialog base: a frame with a scrolling box of TOC
// panels, the table and its groups, and the flags that say how they show.
//
//     Dialog->Toc()->Assign(Received);
//     Dialog->Groups()->Clear();
//     Dialog->Execute();            // the empty-list message instead when nothing shows
//
// Handlers of the panels may free the dialog: nothing of it is touched
// afterwards.
#pragma once
#include "framework/forms/XDlg.h"
#include "framework/forms/XITOCPanels.h"

// The frame's window message for a skin change.
inline constexpr UINT XM_TOCFRAMESKIN = 8064;

class TXTocFre : public TFrame {
    X_CLASS(TXTocFre, TFrame)
public:
    // 500 x 362, a white box of full-width groups filling it.
    void Create(TComponent* AOwner) override;
    void WndProc(TMessage& Message) override;

    TXITocPanelsBox* TocBox() const { return FTocBox; }
    TXITocPanels* Panels() const { return FTocBox ? FTocBox->Groups() : nullptr; }
    // The panels' action filter and item callback; both backgrounds white.
    void SetFilters(const TXTocActionFilter& ActionFilter, const TXTocItemCallback& OnItem);
    // After the dialog filled the panels, and after every hide.
    virtual void TocShown(TXTocCollection* Toc) { }

protected:
    virtual TXITocPanelsBox* NewTocBox();

private:
    TXITocPanelsBox* FTocBox = nullptr; // a child
};

using TXTocItemHideEvent = std::function<void(TObject* Sender, Integer HiddenCount)>;

class TXCustomTocDialog : public TXCustomDialog {
    X_CLASS(TXCustomTocDialog, TXCustomDialog)
public:
    // The frame class, then the two collections.
    void InitDialog() override;
    ~TXCustomTocDialog() override;

    // Panels per group, or one group of every item.
    bool optShowGroups() const { return FShowGroups; }
    void SetoptShowGroups(bool Value) { FShowGroups = Value; }
    // Copied into the table's action-log flag when the data loads.
    bool optSaveLog() const { return FSaveLog; }
    void SetoptSaveLog(bool Value) { FSaveLog = Value; }
    // Shows the form even when no panel would show.
    bool optShowEmpty() const { return FShowEmpty; }
    void SetoptShowEmpty(bool Value) { FShowEmpty = Value; }
    // Shown instead of an empty dialog; nothing when empty.
    const String& EmptyMessage() const { return FEmptyMessage; }
    void SetEmptyMessage(const String& Value) { FEmptyMessage = Value; }

    TXTocCollection* Toc() const { return FToc.get(); }
    TXTocGroupCollection* Groups() const { return FGroups.get(); }
    TXTocFre* TocFrame() const { return DynamicCast<TXTocFre>(ContentFrame()); }
    // Null while there is no form.
    TXITocPanels* Panels() const;

    // The glyph group the panels paint their buttons with, instead of the
    // form skin's "GlyphGroup" (told when it goes); null for the form's.
    TXCustomGlyphGroupSkinData* GlyphSkinData() const { return FGlyphSkinData; }
    void SetGlyphSkinData(TXCustomGlyphGroupSkinData* Value);

    TXTocItemHideEvent OnItemHide;
    TXTocActionEvent OnTocAction;

    // The table's log flag and empty logs, then the panels from the table.
    void LoadFormData() override;
    // Unless optShowEmpty: with no group to show, the empty-list message
    // and 2, the form never shown.
    Integer ShowModalForm() override;
    // Once shown, the box lays its panels out again (its scroll bar may
    // have come since and narrowed it) and the form paints whole.
    void DoShow() override;

    virtual void CreateCollections();
    virtual void DoItemHide(Integer HiddenCount);
    virtual void DoTocAction(TObject* Sender, TXTocItem* Item, TXTocActionItem* Action);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool FShowGroups = true;
    bool FSaveLog = false;
    bool FShowEmpty = false;
    String FEmptyMessage;
    TXCustomGlyphGroupSkinData* FGlyphSkinData = nullptr;
    TOwnedPtr<TXTocCollection> FToc;
    TOwnedPtr<TXTocGroupCollection> FGroups;
};
