// The help dialog: a help text kept as rich text in a data blob, shown in
// a resizable form with a read-only rich-edit view whose links open in the
// browser or the mail program:
//
//     auto* Help = New<TXHelpDialog>(Owner);
//     Help->Data()->LoadFromStream(u"", RtfStream);
//     Help->Options()->Caption = u"Recovery help";   // empty: "Help"
//     Help->Execute();
//
// A link is only ever opened, never started as a program, whatever file
// it names.
#pragma once
#include "framework/core/XCore.Streams.Containers.h"
#include "framework/forms/XSpark.Dlgs.h"
#include "framework/forms/XSpark.VCL.Forms.h"
#include "framework/forms/XSpark.VCL.RichEdit.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "platform/vcl/Dialogs.h"

class TXHelpDialogOptions : public XSpark::Dlgs::TXDialogData {
    X_CLASS(TXHelpDialogOptions, XSpark::Dlgs::TXDialogData)
public:
    // The form's caption; empty gives the default help caption.
    String Caption;
};

class TXHelpFrm : public TXCustomForm,
                  public IXOptionsReader<TXHelpDialogOptions*>,
                  public IXDataReader<TXStreamObject*> {
    X_CLASS(TXHelpFrm, TXCustomForm)
    X_INTERFACES(TXHelpFrm, IXOptionsReader<TXHelpDialogOptions*>, IXDataReader<TXStreamObject*>)
    X_FORWARD_IINTERFACE(TXCustomForm)
public:
    // The designed form: 584 x 414, the view over the two buttons.
    void Create(TComponent* AOwner) override;
    void LanguageChanged() override;

    // The options' caption, else the default one.
    void ReadOptions(TXHelpDialogOptions* Options) override;
    // The blob's text from its start; no blob clears the view.
    void ReadData(TXStreamObject* Data) override;

    TXRichEdit* HelpRichEdit() const { return FHelpRichEdit; }
    TXButton* SaveBtn() const { return FSaveBtn; }
    TXButton* CloseBtn() const { return FCloseBtn; }
    // The form's save dialog: rich-text files, asking before it overwrites
    // one. Its button stays hidden.
    TSaveDialog* SaveDlg() const { return FSaveDlg; }

    // Left clicks only: "mailto:" links to the mail program, any other
    // link to its opener, as one argument.
    void HelpRichEditURLClick(TObject* Sender, const String& URLText, TMouseButton Button);
    void CloseBtnClick(TObject* Sender);

private:
    // The text kept a margin's width inside the control's border.
    void KeepTextOffTheBorder();

    TXRichEdit* FHelpRichEdit = nullptr;
    TXButton* FSaveBtn = nullptr;
    TXButton* FCloseBtn = nullptr;
    TSaveDialog* FSaveDlg = nullptr;
};

class TXCustomHelpDialog : public XSpark::Dlgs::TXDialog<TXHelpDialogOptions, TXStreamObject, TXHelpFrm> {
    using TBase = XSpark::Dlgs::TXDialog<TXHelpDialogOptions, TXStreamObject, TXHelpFrm>;
    X_CLASS(TXCustomHelpDialog, TBase)
public:
    void InitDialog() override;
};

// The dialog with its own blob for the text.
class TXHelpDialog : public TXCustomHelpDialog {
    X_CLASS(TXHelpDialog, TXCustomHelpDialog)
public:
    void InitDialog() override;
};
