// The rich-text side of the calendar windows: the editor frame that edits
// an object's description (its first line becomes the title) with the
// format bar, pictures, text colour and printing; the summary frame with
// the object's icon and one-line summary; and the journal and quick-note
// editors built on them. Each is driven by a tree gear:
//
//     auto* Editor = New<TXVJournalEditorFre>(Form);
//     Editor->SetParent(Form);
//     Editor->SetGear(Gear);            // loads the gear's current object
//     ... typing reports changes; Gear->StoreCurrent() writes them back
#pragma once
#include "calendar_windows/XVFrames.h"
#include "framework/forms/XSpark.VCL.RichEdit.Frames.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.Edit.h"

class TXVCustomEditorFre : public TXVDataSkinFre {
    X_CLASS(TXVCustomEditorFre, TXVDataSkinFre)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;

    // The gear's events become the frame's; the bar and the editor are
    // joined; then LoadData.
    TXVDataSkinFre* SetGear(TXVTreeGear* Gear) override;
    void LoadData() override;
    void StoreData() override;
    // The editor's commands: -53 prints, -52 inserts an icon, -50 colours
    // the selection; others are left alone.
    virtual void EditorCommand(const String& Text, Integer Command, const String& Text2);
    // The notifier's command event (published: the event takes methods).
    void NotifierCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, Integer Command,
        const String& Args);

    // The toolbar's glyph skin data (null leaves the groups' own).
    void SetGlyphSkin(TXCustomGlyphGroupSkinData* Value);
    // The form's "GlyphGroup" for the toolbar, when its skin has one.
    void UseSkinGlyphs();

    TXEditorFormatFre* FormatFrame() const { return FFormatFrame; }
    TXEditorFre* EditorFrame() const { return FEditorFrame; }
    TPanel* BottomPanel() const { return FBottomPanel; }
    TPageSetupDialog* PageSetupDlg() const { return FPageSetupDlg; }
    TPrintDialog* PrintDlg() const { return FPrintDlg; }
    TXCustomRichEdit* Edit() const { return FEditorFrame->Editor(); }

    // The object the editor edits: the current event, journal or quick
    // note of the gear; null for none.
    TXCustomVNoteObject* EditedObject() const;
    // The icon command of the tree: a chosen picture becomes the object's.
    void ChangeIconCommand(TObject* Sender);
    // Prints the editor's text through the page-setup and print dialogs;
    // false when nothing was printed (cancelled or failed).
    bool PrintText();
    // The text onto Printer() (its destination set) with the margins in
    // hundredths of a millimetre; a failure aborts the job and shows the
    // warning. False when nothing was printed.
    bool PrintDocument(const String& Title, Integer Copies, const TXPageMargins& Margins);
    // The picture chooser's picture at 32 x 32 on the window colour, put in
    // at the selection; false when none was chosen.
    bool InsertIcon();
    void ChooseTextColor();

protected:
    // The editor's text changed.
    virtual void EditorChanged(TObject* Sender);

private:
    // The text onto the printer with the margins (hundredths of a mm);
    // false (job aborted) when a page takes nothing.
    bool PrintPages(const String& Title, Integer Copies, const TXPageMargins& Margins);

    TXEditorFormatFre* FFormatFrame = nullptr;
    TXEditorFre* FEditorFrame = nullptr;
    TPanel* FBottomPanel = nullptr;
    TPageSetupDialog* FPageSetupDlg = nullptr;
    TPrintDialog* FPrintDlg = nullptr;
    TXEventObject* FChangeEntry = nullptr; // owned by the notifier
    // While the object's own text is put in the editor: that is no change.
    bool FLoading = false;
};

class TXVEventSummaryFre : public TXVDataSkinFre {
    X_CLASS(TXVEventSummaryFre, TXVDataSkinFre)
public:
    void Create(TComponent* AOwner) override;
    ~TXVEventSummaryFre() override;

    void LoadData() override;
    void StoreData() override;

    TXImage* EventImage() const { return FEventImage; }
    TPanel* SummaryPanel() const { return FSummaryPanel; }
    TMemo* SummaryMemo() const { return FSummaryMemo; }
    // The icon being edited (owned).
    TXImageObject* WorkImage() const { return FWorkImage.get(); }

    void EventImageClick(TObject* Sender);
    void SummaryMemoChange(TObject* Sender);

private:
    TXCustomVNoteObject* SummaryObject() const;
    TXImage* FEventImage = nullptr;
    TPanel* FSummaryPanel = nullptr;
    TMemo* FSummaryMemo = nullptr;
    TOwnedPtr<TXImageObject> FWorkImage;
    bool FLoading = false;
};

class TXVJournalEditorFre : public TXVCustomEditorFre {
    X_CLASS(TXVJournalEditorFre, TXVCustomEditorFre)
public:
    void Create(TComponent* AOwner) override;
};

class TXVQNoteEditorFre : public TXVCustomEditorFre {
    X_CLASS(TXVQNoteEditorFre, TXVCustomEditorFre)
public:
    void Create(TComponent* AOwner) override;
    // Inherited, the skin's glyphs, then the default quick note selected.
    TXVDataSkinFre* SetGear(TXVTreeGear* Gear) override;
};
