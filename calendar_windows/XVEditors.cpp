/*
 * Builds the rich-text editor frames that a tree gear drives. The custom editor puts the gear's
 * current object's description into a rich-text editor, with a format bar above it and a bottom
 * panel below. When the gear stores a dirty object, it writes the text back and uses the first
 * line as the title. SetGear binds the gear's events to LoadData, StoreData and the icon command,
 * and editor changes reach DataChanged through the notifier unless a load is running. Modal
 * dialogs run under a TLifeWatch, and each caller returns at once if the frame was freed
 * meanwhile. The summary frame edits a copy of the icon and the summary text of the current event
 * or journal, and the journal and quick-note editors only reshape the custom editor's bars.
 */
#include "calendar_windows/XVEditors.h"
#include "framework/core/XCore.Errors.h"
#include "framework/graphics/XExtCtrls.FlowPanel.h"
#include "framework/graphics/XImageCtrls.h"
#include "framework/graphics/XSkin.h"
#include "platform/richedit/RichDocument.h"
#include "platform/richedit/RichPicture.h"
#include "platform/richedit/RtfWriter.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/vcl/Forms.h"

X_REGISTER_CLASS(TXVCustomEditorFre)
X_REGISTER_CLASS(TXVEventSummaryFre)
X_REGISTER_CLASS(TXVJournalEditorFre)
X_REGISTER_CLASS(TXVQNoteEditorFre)

X_PUBLISHED(TXVCustomEditorFre)
{
    // Publishing NotifierCommand lets SetGear find it by name through MethodAddress, so renaming
    // it breaks the notifier's command binding.
    X_METHOD(NotifierCommand);
}

namespace {

// The icon a picture becomes in the text, in pixels.
constexpr Integer EditorIconSize = 32;

}

// ---- TXVCustomEditorFre ----

void TXVCustomEditorFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetBounds(0, 0, 420, 300);

    // The bottom panel, the format bar and the editor frame split the frame into bottom, top and
    // client areas; the journal and quick-note editors shrink or hide the first two.
    FBottomPanel = New<TPanel>(this);
    FBottomPanel->SetName(u"BottomPanel");
    FBottomPanel->SetBevelOuter(bvNone);
    FBottomPanel->SetCaption({});
    FBottomPanel->SetHeight(29);
    FBottomPanel->SetAlign(alBottom);
    FBottomPanel->SetParent(this);

    FFormatFrame = New<TXEditorFormatFre>(this);
    FFormatFrame->SetName(u"FormatFrame");
    FFormatFrame->SetHeight(93);
    FFormatFrame->SetAlign(alTop);
    FFormatFrame->SetParent(this);

    FEditorFrame = New<TXEditorFre>(this);
    FEditorFrame->SetName(u"EditorFrame");
    FEditorFrame->SetAlign(alClient);
    FEditorFrame->SetParent(this);

    // Both dialogs are owned by the frame, and the page-setup dialog's minimum margins are zero so
    // that any margin can be entered.
    FPageSetupDlg = New<TPageSetupDialog>(this);
    FPageSetupDlg->SetName(u"PageSetupDlg");
    FPageSetupDlg->SetMinMarginLeft(0);
    FPageSetupDlg->SetMinMarginTop(0);
    FPageSetupDlg->SetMinMarginRight(0);
    FPageSetupDlg->SetMinMarginBottom(0);
    FPageSetupDlg->SetPageWidth(21000);
    FPageSetupDlg->SetPageHeight(29700);
    FPrintDlg = New<TPrintDialog>(this);
    FPrintDlg->SetName(u"PrintDlg");
}

// Undoes what SetGear wired: the notifier handler, the command method and the gear's three
// callbacks all point at this frame, the callbacks through lambdas capturing this, so they are
// cleared before the frame goes away.
void TXVCustomEditorFre::BeforeDestruction()
{
    if (TXRichEditEventNotifier* N = FEditorFrame ? FEditorFrame->EditorNotifier() : nullptr) {
        N->RemoveHandler(TXNotifyMethod::Of<&TXVCustomEditorFre::EditorChanged>(this));
        N->OnIntCommand.SetMethod({});
    }
    if (TXVTreeGear* G = Gear()) {
        G->OnObjectSelected = nullptr;
        G->OnStoreObject = nullptr;
        G->OnChangeIcon = nullptr;
    }
    inherited::BeforeDestruction();
}

// Null when no gear is set; otherwise whatever the gear reports as its current object.
TXCustomVNoteObject* TXVCustomEditorFre::EditedObject() const
{
    return Gear() ? Gear()->CurrentObject() : nullptr;
}

// The lambdas capture this, and BeforeDestruction clears them again.
TXVDataSkinFre* TXVCustomEditorFre::SetGear(TXVTreeGear* Gear)
{
    if (Gear) {
        Gear->OnObjectSelected = [this](TObject*) { LoadData(); };
        Gear->OnStoreObject = [this](TObject*) { StoreData(); };
        Gear->OnChangeIcon = [this](TObject* Sender) { ChangeIconCommand(Sender); };
    }
    inherited::SetGear(Gear);
    TXRichEditEventNotifier* Notifier = FEditorFrame->EditorNotifier();
    FFormatFrame->SetNotifier(Notifier);
    // FChangeEntry keeps the change handler from being added a second time when SetGear is called
    // again.
    if (!FChangeEntry)
        FChangeEntry = Notifier->AddHandler(TXRichEditEventNotifier::ChangeEvent,
            TXNotifyMethod::Of<&TXVCustomEditorFre::EditorChanged>(this));
    // Bound by published name, so NotifierCommand must stay listed in X_PUBLISHED above.
    Notifier->OnIntCommand.SetMethod({ MethodAddress(TXVCustomEditorFre::StaticClass(), u"NotifierCommand"), this });
    // Loads whatever object the gear has now, so the editor shows it without waiting for a
    // selection event.
    LoadData();
    return this;
}

// Passes only the hit name, the command and the arguments on; the sender, monitor and hit type are
// dropped.
void TXVCustomEditorFre::NotifierCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName,
    Integer Command, const String& Args)
{
    EditorCommand(HitName, Command, Args);
}

// LoadData sets FLoading while it fills the editor, so text put in by loading is not reported as
// an edit.
void TXVCustomEditorFre::EditorChanged(TObject* Sender)
{
    if (!FLoading)
        DataChanged();
}

void TXVCustomEditorFre::LoadData()
{
    TXCustomVNoteObject* Object = EditedObject();
    // If loading the text leads to the frame being freed, the watch reports it and nothing after
    // the load touches the members.
    TLifeWatch Watch(LifeMark());
    FLoading = true;
    if (Object) {
        TMemoryStream* Data = Object->Description()->DataStream();
        // What cannot be read shows as nothing; the object stays as it is.
        if (!Data || Data->Size() == 0 || !XGuarded(xecReadFailed, false, [&] { FEditorFrame->LoadFromStream(Data); }))
            FEditorFrame->SetText({});
    } else
        FEditorFrame->SetText({});
    if (Watch.Freed())
        return;
    FLoading = false;
    // The format bar is refreshed from the newly loaded text.
    FFormatFrame->UpdateControls();
}

void TXVCustomEditorFre::StoreData()
{
    TXVTreeGear* G = Gear();
    TXCustomVNoteObject* Object = EditedObject();
    // Writes back only when the gear is marked dirty and has a current object.
    if (!G || !G->Dirty || !Object)
        return;
    TXRichEditStrings* Lines = Edit()->Lines();
    // The first editor line becomes the title; an editor with no lines gives an empty title.
    Object->SetDescriptionTitle(Lines->Count() > 0 ? Lines->Strings(0) : String());
    TXStreamObject* Description = Object->Description();
    Description->DataStream()->Clear();
    // An empty editor leaves an empty description, not rich text of nothing.
    if (Edit()->GetTextLength() > 0)
        FEditorFrame->SaveToStream(Description->DataStream());
    // The description's size follows the stream, so it is 0 when the editor was empty.
    Description->SetSize(Description->DataStream()->Size());
}

void TXVCustomEditorFre::SetGlyphSkin(TXCustomGlyphGroupSkinData* Value)
{
    if (Value)
        FFormatFrame->SetSkinData(Value);
}

void TXVCustomEditorFre::UseSkinGlyphs()
{
    // DynamicCast yields null when the form's skin has no such entry or has one of another class,
    // and SetGlyphSkin then leaves the bar as it is.
    SetGlyphSkin(DynamicCast<TXCustomGlyphGroupSkinData>(
        FindFormSkinData(this, u"GlyphGroup", TXCustomGlyphGroupSkinData::StaticClass())));
}

// Only the command number chooses the action here; the two strings pass through unread.
void TXVCustomEditorFre::EditorCommand(const String& Text, Integer Command, const String& Text2)
{
    switch (Command) {
    case xcEditorPrint: PrintText(); break;
    case xcEditorIcon: InsertIcon(); break;
    case xcEditorColor: ChooseTextColor(); break;
    default: break;
    }
}

void TXVCustomEditorFre::ChangeIconCommand(TObject* Sender)
{
    TXVTreeGear* G = Gear();
    TXCustomVNoteObject* Object = EditedObject();
    TXCustomImageDialog* Chooser = G ? G->pImageDlg() : nullptr;
    if (!Object || !Chooser)
        return;
    TLifeWatch Watch(LifeMark());
    // Execute returning 1 counts as a choice, and any other result as a cancel.
    const bool Chosen = Chooser->Execute() == 1;
    // While the modal dialog ran, the frame, the gear or the selection may have changed; the
    // picture is applied only if the same object is still being edited.
    if (Watch.Freed() || !Chosen || !Gear() || EditedObject() != Object)
        return;
    Object->Image()->LoadFromObject(Chooser->Image());
    // The tree's node shows the new picture at once, and DataChanged marks the object for storing.
    Gear()->SetSelectedImage(Object->Image());
    DataChanged();
}

bool TXVCustomEditorFre::InsertIcon()
{
    TXCustomImageDialog* Chooser = Gear() ? Gear()->pImageDlg() : nullptr;
    if (!Chooser)
        return false;
    TLifeWatch Watch(LifeMark());
    const bool Chosen = Chooser->Execute() == 1;
    if (Watch.Freed() || !Chosen)
        return false;
    // Through the editor's own insertion of rich text at the selection: the
    // clipboard keeps what the user put there.
    TRichObject Icon;
    Icon.Picture.Format = rpfPng;
    // Rendered as an EditorIconSize square on the window colour; an empty result means nothing
    // usable was produced.
    const std::string Png = Chooser->ImagePng(EditorIconSize, EditorIconSize, ColorToRGB(clWindow));
    if (Png.empty())
        return false;
    Icon.Picture.Data.assign(Png.begin(), Png.end());
    if (!ReadPictureSize(Icon.Picture))
        return false;
    TRichDocument One;
    // A one-character document: the object mark carrying the picture, in the default character
    // format.
    One.Append(String(1, ObjectMark), TRichCharFormat(), { Icon });
    const RawBytes Rtf = WriteRtf(One);
    TOwnedPtr<TMemoryStream> Stream(MakeOwned<TMemoryStream>());
    Stream->WriteBuffer(Rtf.data(), Int64(Rtf.size()));
    // Rewound so the editor reads the RTF from its start.
    Stream->SetPosition(0);
    TXRichEditStrings* Lines = Edit()->Lines();
    const TXRichStreamModes Kept = Lines->StreamMode();
    // Adding smSelection to the kept modes makes the load replace the selection instead of the
    // whole text; the kept modes are restored below.
    Lines->SetStreamMode(TXRichStreamModes(Kept).Include(smSelection));
    const bool Done = XGuarded(xecReadFailed, false, [&] { Lines->LoadFromStream(Stream.get(), 0); });
    // If the frame was freed during the load, nothing else is touched, the stream mode included.
    if (Watch.Freed())
        return Done;
    Edit()->Lines()->SetStreamMode(Kept);
    // A stream load is no typing: the change is reported here.
    if (Done)
        DataChanged();
    return Done;
}

void TXVCustomEditorFre::ChooseTextColor()
{
    TXCustomColorDialog* Chooser = Gear() ? Gear()->pColorDlg() : nullptr;
    if (!Chooser)
        return;
    // The dialog opens on the selection's current colour.
    Chooser->SetColor(Edit()->SelAttributes()->Color());
    TLifeWatch Watch(LifeMark());
    const bool Chosen = Chooser->Execute() == 1;
    if (Watch.Freed() || !Chosen)
        return;
    Edit()->SelAttributes()->SetColor(Chooser->GetColor());
}

// ---- TXVEventSummaryFre ----

void TXVEventSummaryFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetBounds(0, 0, 420, 68);
    // The frame owns a working copy of the icon: clicks change the copy, and StoreData copies it
    // back to the object.
    FWorkImage.reset(New<TXImageObject>());

    FEventImage = New<TXImage>(this);
    FEventImage->SetName(u"EventImage");
    FEventImage->SetBounds(6, 6, 56, 56);
    FEventImage->SetPosition(ipStretch);
    FEventImage->SetResample(true);
    FEventImage->SetCursor(crHandPoint);
    FEventImage->OnClick = [this](TObject* Sender) { EventImageClick(Sender); };
    FEventImage->SetParent(this);

    FSummaryPanel = New<TPanel>(this);
    FSummaryPanel->SetName(u"SummaryPanel");
    FSummaryPanel->SetBevelOuter(bvNone);
    FSummaryPanel->SetCaption({});
    FSummaryPanel->SetBounds(68, 6, 346, 56);
    // Anchored on all sides so it grows with the frame beside the fixed 56-pixel image.
    FSummaryPanel->SetAnchors({ akLeft, akTop, akRight, akBottom });
    FSummaryPanel->SetParent(this);

    FSummaryMemo = New<TMemo>(this);
    FSummaryMemo->SetName(u"SummaryMemo");
    FSummaryMemo->SetScrollBars(ssVertical);
    FSummaryMemo->SetAlign(alClient);
    FSummaryMemo->OnChange = [this](TObject* Sender) { SummaryMemoChange(Sender); };
    FSummaryMemo->SetParent(FSummaryPanel);
}

TXVEventSummaryFre::~TXVEventSummaryFre() = default;

// The current event wins over the current journal; null when neither is set or there is no gear.
TXCustomVNoteObject* TXVEventSummaryFre::SummaryObject() const
{
    TXVTreeGear* G = Gear();
    if (!G)
        return nullptr;
    if (G->CurrentEvent)
        return G->CurrentEvent;
    return G->CurrentJournal;
}

void TXVEventSummaryFre::LoadData()
{
    TXCustomVNoteObject* Object = SummaryObject();
    // FLoading keeps SummaryMemoChange from taking the SetText below as the user's edit.
    FLoading = true;
    if (Object) {
        // With nothing to show, the whole frame is disabled and emptied.
        SetEnabled(true);
        FWorkImage->LoadFromObject(Object->Image());
        FSummaryMemo->SetText(Object->Summary());
    } else {
        SetEnabled(false);
        FWorkImage->Clear();
        FSummaryMemo->SetText({});
    }
    FLoading = false;
    // The image control gets the working copy in both branches, so it shows the cleared image when
    // there is no object.
    FEventImage->AssignImage(FWorkImage.get());
    FEventImage->Invalidate();
}

void TXVEventSummaryFre::StoreData()
{
    TXVTreeGear* G = Gear();
    TXCustomVNoteObject* Object = SummaryObject();
    if (!G || !G->Dirty || !Object)
        return;
    Object->Image()->LoadFromObject(FWorkImage.get());
    Object->SetSummary(FSummaryMemo->Text());
}

void TXVEventSummaryFre::EventImageClick(TObject* Sender)
{
    TXCustomImageDialog* Chooser = Gear() ? Gear()->pImageDlg() : nullptr;
    if (!Chooser || !SummaryObject())
        return;
    TLifeWatch Watch(LifeMark());
    const bool Chosen = Chooser->Execute() == 1;
    // Checked again after the modal dialog has returned.
    if (Watch.Freed() || !Chosen || !Gear())
        return;
    // Only the working copy changes here; the object gets it at StoreData, while the tree shows it
    // at once.
    FWorkImage->LoadFromObject(Chooser->Image());
    FEventImage->AssignImage(FWorkImage.get());
    FEventImage->Invalidate();
    Gear()->SetSelectedImage(FWorkImage.get());
    DataChanged();
}

void TXVEventSummaryFre::SummaryMemoChange(TObject* Sender)
{
    TXCustomVNoteObject* Object = SummaryObject();
    if (FLoading || !Object || !Gear())
        return;
    // Unlike the icon, the summary is written straight into the object on every change, and the
    // tree's text follows it.
    Object->SetSummary(FSummaryMemo->Text());
    Gear()->SetSelectedText(Object->GetDisplayText());
    DataChanged();
}

// ---- TXVJournalEditorFre ----

void TXVJournalEditorFre::Create(TComponent* AOwner)
{
    // A shorter format bar and no bottom panel; the rest is the custom editor as built.
    inherited::Create(AOwner);
    FormatFrame()->SetHeight(64);
    BottomPanel()->SetHeight(0);
    BottomPanel()->SetVisible(false);
}

// ---- TXVQNoteEditorFre ----

void TXVQNoteEditorFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The font panel only; the icon button moves to its right end.
    TXEditorFormatFre* Bar = FormatFrame();
    TXGlyph* Icon = Bar->IcoBtn();
    Icon->SetParent(Bar->FontPanel());
    // Placed 6 pixels in from the font panel's right edge and 5 from its top, then anchored
    // top-right so it keeps that place when the panel resizes.
    Icon->SetBounds(Bar->FontPanel()->Width() - Icon->Width() - 6, 5, Icon->Width(), Icon->Height());
    Icon->SetAnchors({ akTop, akRight });
    Bar->ToolPanel()->SetHeight(0);
    Bar->ToolPanel()->SetVisible(false);
    // Unparenting takes the tool panel out of the bar's layout.
    Bar->ToolPanel()->SetParent(nullptr);
    // The bar is now only as tall as the font panel that holds the icon button.
    Bar->SetHeight(Bar->FontPanel()->Height());
    BottomPanel()->SetHeight(0);
    BottomPanel()->SetVisible(false);
}

TXVDataSkinFre* TXVQNoteEditorFre::SetGear(TXVTreeGear* Gear)
{
    inherited::SetGear(Gear);
    UseSkinGlyphs();
    // Without calendars nothing is selected; otherwise the gear is asked to select the quick-notes
    // tab's default note.
    if (Gear)
        if (TXVCalendars* C = Gear->Calendars())
            Gear->SelectObject(C->QNotesTab()->DefaultQuickNote());
    return this;
}
