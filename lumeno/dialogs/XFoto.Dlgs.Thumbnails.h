// Two small dialogs of pictures: the picture credits (name, author,
// copyright, links and usage terms of a pack picture) the engine shows for
// a monitor, and the thumbnail strip, a pop-up of pictures near the
// desktop controls from which the user picks a monitor's picture.
//
//     Strip->Images()->Clear();                     // names: picture addresses
//     ... Strip->Images()->Add() per picture ...
//     Strip->InvalidateFormData();
//     Strip->ShowForm();
#pragma once
#include "framework/forms/XFotoFrames.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include "framework/forms/XStdImageD.h"
#include "framework/graphics/XMedia.Images.h"
#include <vector>

class TLabel;
class TXLabel;
class TCustomLabel;
class TPanel;
class TXButton;
class TXImage;
class TXLinkLabel;
class TXSkinPanel;
class TXScrollBar;
class TXHelpDialog;
class TXFotoItem;
class TXImageListView;

// ---- credits ----

class TXFotoInfoFre : public TXCustomFrame {
    X_CLASS(TXFotoInfoFre, TXCustomFrame)
    X_DECLARE_MESSAGES(TXFotoInfoFre)
public:
    void InitFrame() override;
    void LanguageChanged() override;
    // The picture's thumbnail, name, author, copyright, links and licence
    // in the current language; the frame shrinks to what shows.
    void ShowPicture(TXFotoItem* Picture);

    TXImage* ThnImage() const { return FThnImage; }
    TXLabel* NameLabel() const { return FNameLabel; }
    TLabel* Label1() const { return FLabel1; }
    TXLabel* AuthorLabel() const { return FAuthorLabel; }
    TXLinkLabel* AuthorLinkLabel() const { return FAuthorLinkLabel; }
    TXLabel* CopyLabel() const { return FCopyLabel; }
    TXLinkLabel* CopyLinkLabel() const { return FCopyLinkLabel; }
    TPanel* AboutBox() const { return FAboutBox; }
    TPanel* LicenseBox() const { return FLicenseBox; }
    TLabel* TermsLabel() const { return FTermsLabel; }
    TXButton* ReadLicenseBtn() const { return FReadLicenseBtn; }
    TXHelpDialog* LicenseDlg() const { return FLicenseDlg; }
    void ReadLicenseBtnClick(TObject* Sender);

private:
    void XMSkinChanged(TMessage& Message);
    TPanel* FAboutBox = nullptr;
    TPanel* FLicenseBox = nullptr;
    TXImage* FThnImage = nullptr;
    TXLabel* FNameLabel = nullptr;
    TLabel* FLabel1 = nullptr;
    TXLabel* FAuthorLabel = nullptr;
    TXLinkLabel* FAuthorLinkLabel = nullptr;
    TXLabel* FCopyLabel = nullptr;
    TXLinkLabel* FCopyLinkLabel = nullptr;
    TLabel* FTermsLabel = nullptr;
    TXButton* FReadLicenseBtn = nullptr;
    TXHelpDialog* FLicenseDlg = nullptr;
};

class TXFotoInfoDialog : public TXCustomDialog {
    X_CLASS(TXFotoInfoDialog, TXCustomDialog)
public:
    void InitDialog() override;
    void LoadFormData() override;
    void LanguageChanged() override;
    // The picture shown (owned); the engine assigns it before showing.
    TXFotoItem* Picture() const { return FPicture.get(); }
    TXFotoInfoFre* Frame() const;

private:
    TOwnedPtr<TXFotoItem> FPicture;
};

// ---- thumbnail strip ----

class TXFotoThnFre : public TXCustomFrame {
    X_CLASS(TXFotoThnFre, TXCustomFrame)
public:
    void InitFrame() override;
    // The strip for Images (names are addresses); OnClick on each picture.
    void LayoutStrip(TXImageCollection* Images, const TNotifyEvent& OnClick);
    TXSkinPanel* ThnPanel() const { return FThnPanel; }
    TXScrollBar* ThnScroll() const { return FThnScroll; }
    // The thumbnails in picture order.
    const std::vector<TXImage*>& Thumbnails() const { return FThumbnails; }
    void ThnScrollScroll(TObject* Sender);

private:
    TXSkinPanel* FThnPanel = nullptr;
    TXScrollBar* FThnScroll = nullptr;
    std::vector<TXImage*> FThumbnails;
};

class TXFotoThnDialog : public TXCustomFotoDialog {
    X_CLASS(TXFotoThnDialog, TXCustomFotoDialog)
public:
    void Create(TComponent* AOwner) override;
    void InitDialog() override;
    // The strip laid out, then the inherited load.
    void LoadFormData() override;
    // The engine's command 105 for the strip's monitor.
    void SaveFormData() override;
    // "image" posted for the clicked picture's address.
    void PictureClick(TObject* Sender);

    // The pictures to offer (owned); names are picture addresses.
    TXImageCollection* Images() const { return FImages.get(); }
    TXFotoThnFre* Frame() const;
    // The monitor nearest the strip's window (0 without one).
    Integer StripMonitor() const;

private:
    TOwnedPtr<TXImageCollection> FImages;
};

// ---- favourite icons ----

class TXFavIconFre : public TXCustomFrame {
    X_CLASS(TXFavIconFre, TXCustomFrame)
    X_DECLARE_MESSAGES(TXFavIconFre)
public:
    void InitFrame() override;
    // Group gets an image group when it has none; the view shows the
    // pictures of its first group.
    void SetImageGroup(TXImageGroupObject* Group);
    TXImageListView* ImagesView() const { return FImagesView; }
    // The selected picture; null for none.
    TXImageItem* SelectedImage() const;

private:
    void XMSkinChanged(TMessage& Message);
    TXImageListView* FImagesView = nullptr;
};

class TXFavIconDialog : public TXCustomImageGroupDialog {
    X_CLASS(TXFavIconDialog, TXCustomImageGroupDialog)
public:
    void InitDialog() override;
    void LoadFormData() override;
    // OK only: the result (Image()) takes the selected picture, or is
    // cleared when none is selected.
    void SaveFormData() override;
    // The icons to choose from (owned).
    TXImageGroupObject* ImageGroup() const { return FImageGroup.get(); }
    TXFavIconFre* Frame() const;

private:
    TOwnedPtr<TXImageGroupObject> FImageGroup;
};
