// The last page: the folder the files were restored to, opened with the
// desktop (xdg-open) by its link or Open Folder, and how many files were
// written; below it the language's "Finish" picture after a whole
// restore, or the report of what went otherwise.
#pragma once
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Composer.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "sorvane/wizard/XDR.Frames.h"
#include "sorvane/work/XDR.Work.R.h"

inline constexpr Cardinal wFilesSavedTo = 2181043594u;
inline constexpr Cardinal wOpenFolder = 2164264770u;
inline constexpr Cardinal wFinishSearchStopped = 0x8600F108u;
inline constexpr Cardinal wFinishRestoreStopped = 0x8600F109u;
inline constexpr Cardinal wFinishNotWritten = 0x8600F10Au;
inline constexpr Cardinal wFinishDiskFull = 0x8600F10Bu;
inline constexpr Cardinal wFinishWriteFailed = 0x8600F10Cu;
inline constexpr Cardinal wFinishImageShort = 0x8600F10Du;
inline constexpr Cardinal wFinishCardShort = 0x8600F10Eu;
inline constexpr Cardinal wFinishMoreNames = 0x8600F10Fu;
inline constexpr Cardinal wFinishNamesShortened = 0x8600F140u;
inline constexpr Cardinal wFinishCardEnded = 0x8600F124u;

// What the finish page reports beside the folder: how the search and the
// restore ended and what the restore wrote.
struct TXDRFinishFacts {
    Integer ScanCode = 0; // 1: the search was stopped
    Integer RestoreCode = 0; // 1: the restore was stopped
    Integer Chosen = 0; // files checked for the restore
    TXDRRestoreCounts Counts;
    String Folder;
    Int64 MissingBytes = 0; // of the file system past the source's end
    bool FromImage = false; // the source is a card image file
    Int64 ReadableEnd = -1; // the restore met the source's end there; -1: it did not
};

// The report's lines: a stopped restore, files not written (with the
// reason, the folder and their names), names shortened to what the folder
// holds, a stopped search, a source that ends before its file system, a
// restore that met where the source stopped delivering bytes;
// empty when the restore ran whole. The list of names breaks between
// names only (invisible joiners inside each).
String FinishReport(const TXDRFinishFacts& Facts);

class TXDRFinishFrm : public TXCustomDRFrame {
    X_CLASS(TXDRFinishFrm, TXCustomDRFrame)
public:
    void Create(TComponent* AOwner) override;
    void AfterConstruction() override;
    void LanguageChanged() override;
    // A folder aspect shows its folder.
    void ProcessInitDataNotification(IXNotification* Msg) override;

    void OpenFolderBtnClick(TObject* Sender);
    // Opens the engine's finish link when it has one.
    void XContainedImage1Click(TObject* Sender);

    TXGroupBox* GroupBox2() const { return FGroupBox2; }
    TXImage* FinishImage() const { return FFinishImage; }
    TXLinkLabel* FolderLink() const { return FFolderLink; }
    // How many files the restore wrote and how many it could not.
    TXLabel* CountLabel() const { return FCountLabel; }
    // What went otherwise than asked (FinishReport); hidden when nothing.
    TXLabel* ReportLabel() const { return FReportLabel; }
    TXButton* OpenFolderBtn() const { return FOpenFolderBtn; }
    TXPanel* ComposablePanel() const { return FComposablePanel; }
    TXContainedImage* XContainedImage1() const { return FXContainedImage1; }

private:
    TXGroupBox* FGroupBox2 = nullptr;
    TXImage* FFinishImage = nullptr;
    TXLinkLabel* FFolderLink = nullptr;
    TXLabel* FCountLabel = nullptr;
    TXLabel* FReportLabel = nullptr;
    TXButton* FOpenFolderBtn = nullptr;
    TXPanel* FComposablePanel = nullptr;
    TXContainedImage* FXContainedImage1 = nullptr;
    TXComposer* FXComposer = nullptr;

    void LoadFinishPicture();
};
