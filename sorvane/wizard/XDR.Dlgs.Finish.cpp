/*
 * The finish page builds its controls in code: a group with the arrow picture, the folder as a
 * link and a written/failed count, a report label under the group, and a bottom panel holding the
 * language's picture. A folder aspect in an init-data notification starts the work. The handler
 * gathers facts into a TXDRFinishFacts: scan and restore codes, checked files and the readable end
 * come from the engine's data gear, and restore counts and missing bytes come from its worker
 * gear. FinishReport turns those facts into paragraphs, and whether the report is empty decides
 * which of the label and the picture panel shows. The link and the button both open the folder,
 * and the picture opens the engine's finish link.
 */
#include "sorvane/wizard/XDR.Dlgs.Finish.h"
#include "framework/core/XCore.System.h"
#include "framework/forms/XForms.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XSpark.Dlgs.h"
#include "platform/gdi/PngImage.h"
#include "framework/graphics/XSpark.Skin.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "framework/core/XCore.Strings.h"
#include "sorvane/engine/XDR.Engine.h"
#include "sorvane/input/XCore.Streams.Buffered.h"
#include "sorvane/work/XDR.Gears.Work.h"
#include "sorvane/wizard/XDR.View.h"
#include <cerrno>
#include <cstring>
#include <vector>

X_REGISTER_CLASS(TXDRFinishFrm)

void TXDRFinishFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetPadding(0, 0, 0, 0);
    FGroupBox2 = New<TXGroupBox>(this);
    FGroupBox2->SetName(u"GroupBox2");
    FGroupBox2->SetFrameStyle(xfsGroupBox);
    FGroupBox2->SetCaption(u"Files are saved to:");
    // Placed with its margins (8, 12, 8, 8) on a frame without padding.
    FGroupBox2->SetBounds(8, 12, 608, 80);
    FGroupBox2->SetAnchors({ akLeft, akTop, akRight });
    FGroupBox2->SetParent(this);
    FFinishImage = New<TXImage>(this);
    FFinishImage->SetName(u"FinishImage");
    FFinishImage->SetBounds(16, 28, 32, 32);
    FFinishImage->SetPosition(ipStretch);
    FFinishImage->SetParent(FGroupBox2);
    FFolderLink = New<TXLinkLabel>(this);
    FFolderLink->SetName(u"FolderLink");
    FFolderLink->SetAutoSize(false);
    FFolderLink->SetBounds(60, 36, 415, 17);
    FFolderLink->SetEllipsisPosition(epPathEllipsis);
    FFolderLink->SetParent(FGroupBox2);
    // OpenFolderBtnClick reads the folder back from this caption, so the link and the button both
    // open whatever ProcessInitDataNotification put there.
    FFolderLink->OnClick = [this](TObject* Sender) { OpenFolderBtnClick(Sender); };
    FCountLabel = New<TXLabel>(this);
    FCountLabel->SetName(u"CountLabel");
    FCountLabel->SetCaption(String());
    FCountLabel->SetBounds(60, 56, 415, 17);
    FCountLabel->SetParent(FGroupBox2);
    FReportLabel = New<TXLabel>(this);
    FReportLabel->SetName(u"ReportLabel");
    FReportLabel->SetCaption(String());
    FReportLabel->SetAutoSize(false);
    FReportLabel->SetWordWrap(true);
    FReportLabel->SetBounds(20, 104, 584, 160);
    FReportLabel->SetAnchors({ akLeft, akTop, akRight });
    // Hidden until an init notification produces a non-empty report.
    FReportLabel->SetVisible(false);
    FReportLabel->SetParent(this);
    FOpenFolderBtn = New<TXButton>(this);
    FOpenFolderBtn->SetName(u"OpenFolderBtn");
    FOpenFolderBtn->SetCaption(u"Open Folder");
    FOpenFolderBtn->SetBounds(480, 32, 120, 23);
    FOpenFolderBtn->SetAnchors({ akTop, akRight });
    FOpenFolderBtn->SetParent(FGroupBox2);
    FOpenFolderBtn->OnClick = [this](TObject* Sender) { OpenFolderBtnClick(Sender); };
    FComposablePanel = New<TXPanel>(this);
    FComposablePanel->SetName(u"ComposablePanel");
    FComposablePanel->SetBevelOuter(bvNone);
    FComposablePanel->SetBounds(0, 99, 624, 257);
    // Aligned to the bottom, it keeps its height and spans the frame's width whatever the frame's
    // size.
    FComposablePanel->SetAlign(alBottom);
    FComposablePanel->SetParent(this);
    FXContainedImage1 = New<TXContainedImage>(this);
    FXContainedImage1->SetName(u"XContainedImage1");
    FXContainedImage1->SetAlign(alClient);
    FXContainedImage1->SetPosition(ipStretch);
    FXContainedImage1->SetResample(true);
    FXContainedImage1->SetBevelStyle(bvNone);
    FXContainedImage1->SetParent(FComposablePanel);
    FXContainedImage1->OnClick = [this](TObject* Sender) { XContainedImage1Click(Sender); };
    FXComposer = New<TXComposer>(this);
    // Runs last because it fills FXContainedImage1, which must exist by then.
    LoadFinishPicture();
}

void TXDRFinishFrm::AfterConstruction()
{
    inherited::AfterConstruction();
    // The arrow comes from the skin's ImagesBox by name, once the inherited construction has
    // finished.
    TXImagesBox* Box = SkinImagesBox(u"ImagesBox");
    FFinishImage->AssignImageItem(static_cast<TXImageItem*>(Box->Images()->FindByName(u"arrow")));
}

void TXDRFinishFrm::LoadFinishPicture()
{
    // The language's picture; any failure leaves it empty.
    TMemoryStream* Data = Lg() ? Lg()->GetStream(u"Finish") : nullptr;
    // Without a language object, or with a missing or empty stream, the picture stays empty and
    // the cursor keeps its default.
    if (!Data || Data->Size() == 0)
        return;
    try {
        // Read from the start, whatever position the stream was left at.
        Data->SetPosition(0);
        TOwnedPtr<TPngImage> Png(New<TPngImage>());
        Png->LoadFromStream(Data);
        TOwnedPtr<TXImageObject> Picture(New<TXImageObject>());
        // A PNG the image object cannot take leaves the picture as it was; the owned pointers free
        // both objects on every path.
        if (!Picture->LoadFromObject(Png.get()))
            return;
        FXContainedImage1->AssignImage(Picture.get());
        // The hand cursor is set only when a picture is shown, marking it as clickable
        // (XContainedImage1Click).
        FXContainedImage1->SetCursor(crHandPoint);
    } catch (const Exception&) { }
}

void TXDRFinishFrm::LanguageChanged()
{
    // Only the fixed captions change here; the count and report are set only by an init
    // notification.
    FGroupBox2->SetCaption(LgWord(wFilesSavedTo));
    FOpenFolderBtn->SetCaption(LgWord(wOpenFolder));
}

void TXDRFinishFrm::ProcessInitDataNotification(IXNotification* Msg)
{
    inherited::ProcessInitDataNotification(Msg);
    // Any other aspect goes only to the inherited handler.
    if (auto* Folder = DynamicCast<TXDialogInitFolderAspect>(Msg->GetAspect())) {
        FFolderLink->SetCaption(Folder->Folder);
        TXDREngine* E = Engine();
        TXDRFinishFacts Facts;
        Facts.Folder = Folder->Folder;
        // Without an engine or data gear the facts keep their defaults: both codes 0, nothing
        // chosen, ReadableEnd -1.
        if (TXDRDataGear* D = E ? E->DataGear.get() : nullptr) {
            Facts.ScanCode = D->ScanResult.Code;
            Facts.RestoreCode = D->RestoreResult.Code;
            // FromImage only picks between the image and the card wording of the short-source
            // paragraph.
            Facts.FromImage = D->Action == 2;
            // FinishReport adds the card-ended paragraph only when this value is 0 or more.
            Facts.ReadableEnd = SourceEndOf(D->RestoreResult);
            if (TXDRFileCollection* Files = D->FoundFiles()) {
                // The collection is locked for the whole count, so Count() and the items are read
                // under its monitor; with 7 of 10 files selected, Chosen is 7.
                TMonitorLock Lock(Files);
                for (Integer I = 0; I < Files->Count(); ++I)
                    Facts.Chosen += Files->Items(I)->Selected ? 1 : 0;
            }
        }
        auto* Worker = E ? DynamicCast<TXDRWorkerGear>(E->WorkerGear.get()) : nullptr;
        // Without a worker or its data, the counts and missing bytes stay zero, and the label
        // reads 0 written and 0 failed.
        if (Worker && Worker->Data()) {
            Facts.Counts = Worker->Data()->RestoreCounts;
            Facts.MissingBytes = Worker->Data()->MissingBytes;
        }
        FCountLabel->SetCaption(xStr::FormatSafe(LgWord(wFilesWrittenFailed),
            { IntToStr(Facts.Counts.Written), IntToStr(Facts.Counts.Failed) }));
        const String Report = FinishReport(Facts);
        FReportLabel->SetCaption(Report);
        // An empty report hides the label.
        FReportLabel->SetVisible(!Report.empty());
        // The picture tells of photos that are back: only after a restore
        // that ran whole, with nothing to report.
        FComposablePanel->SetVisible(Facts.RestoreCode == 0 && Report.empty());
    }
}

namespace {

// A name of the list kept whole on its line: a word joiner between its
// characters, a no-break space for its blanks. Lines break between names
// only (after the zero-width space that follows each comma), or inside a
// name too long for any line.
String Unbroken(const String& Name)
{
    String Out;
    for (size_t I = 0; I < Name.size(); ++I) {
        const Char C = Name[I];
        // A low surrogate stays glued to its high half; a joiner between the two halves would
        // split one character.
        const bool Trailing = C >= 0xDC00 && C <= 0xDFFF; // second half of a pair
        if (I > 0 && !Trailing)
            Out += u'\u2060';
        // Trace for "IMG 1.jpg": I, joiner, M, joiner, G, joiner, no-break space, joiner, 1, and
        // so on, with no joiner before the first character.
        Out += C == u' ' ? u'\u00A0' : C;
    }
    return Out;
}

}

String FinishReport(const TXDRFinishFacts& Facts)
{
    // Each condition below adds one paragraph in a fixed order: stopped restore, files not
    // written, shortened names, stopped search, short source, card ended.
    std::vector<String> Lines;
    const TXDRRestoreCounts& Counts = Facts.Counts;
    // A stopped restore reports written against chosen, for example 40 of 120.
    if (Facts.RestoreCode == 1)
        Lines.push_back(
            xStr::FormatSafe(LgWord(wFinishRestoreStopped), { IntToStr(Counts.Written), IntToStr(Facts.Chosen) }));
    if (!Counts.NotWritten.empty()) {
        // ENOSPC and EDQUOT share the disk-full wording; any other errno is named by strerror,
        // whose text passes through UTF8ToString.
        const String Reason = Counts.Reason == ENOSPC || Counts.Reason == EDQUOT
            ? LgWord(wFinishDiskFull)
            : xStr::FormatSafe(LgWord(wFinishWriteFailed), { UTF8ToString(std::strerror(Counts.Reason)) });
        // The first names; a count for the rest.
        constexpr size_t Shown = 10;
        String Names;
        // With 13 names, the first 10 are joined and the more-names word follows with 3.
        for (size_t I = 0; I < Counts.NotWritten.size() && I < Shown; ++I)
            Names += (I > 0 ? u", \u200B" : u"") + Unbroken(Counts.NotWritten[I]);
        if (Counts.NotWritten.size() > Shown)
            Names += u" " +
                xStr::FormatSafe(LgWord(wFinishMoreNames), { IntToStr(Integer(Counts.NotWritten.size() - Shown)) });
        // Five arguments: reason, written, chosen, folder and names; the word's placeholders
        // decide where each appears.
        Lines.push_back(xStr::FormatSafe(LgWord(wFinishNotWritten),
            { Reason, IntToStr(Counts.Written), IntToStr(Facts.Chosen), Facts.Folder, Names }));
    }
    if (Counts.Shortened > 0)
        Lines.push_back(xStr::FormatSafe(LgWord(wFinishNamesShortened), { IntToStr(Counts.Shortened), Facts.Folder }));
    if (Facts.ScanCode == 1)
        Lines.push_back(LgWord(wFinishSearchStopped));
    // The missing bytes are shown as a byte-size text.
    if (Facts.MissingBytes > 0)
        Lines.push_back(xStr::FormatSafe(LgWord(Facts.FromImage ? wFinishImageShort : wFinishCardShort),
            { xStr::ByteSizeText(double(Facts.MissingBytes)) }));
    // Files that reach past where the card could be read were written with
    // zeros for what it did not deliver: the user is told which part.
    if (Facts.ReadableEnd >= 0)
        Lines.push_back(xStr::FormatSafe(LgWord(wFinishCardEnded), { xStr::ByteSizeText(double(Facts.ReadableEnd)) }));
    // Paragraphs are joined by a blank line; with no lines the result is empty, which
    // ProcessInitDataNotification takes to mean the restore ran whole.
    String Report;
    for (const String& Line : Lines)
        Report += (Report.empty() ? u"" : u"\n\n") + Line;
    return Report;
}

void TXDRFinishFrm::OpenFolderBtnClick(TObject* Sender)
{
    // The folder goes to the desktop's opener as one argument; a failure
    // says so.
    const String Folder = FFolderLink->Caption();
    // An empty caption, as before any folder aspect arrives, opens nothing.
    if (!Folder.empty())
        OpenURL(Folder, {}, true);
}

void TXDRFinishFrm::XContainedImage1Click(TObject* Sender)
{
    // Without an engine or with an empty link, a click does nothing, even while the picture shows.
    if (Engine() && !Engine()->FinishLink.empty())
        OpenURL(Engine()->FinishLink, {}, true);
}
