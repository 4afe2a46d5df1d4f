// The wallpaper calendar's data module: the settings component, the pack
// catalogue, the desktop engine and the built-in data it draws with (page
// designs, control pictures), and the calendar storage with its active
// calendar. The tray form wires them when the application wizard loads
// the data.
//
//     Data = New<TData>(Application);
//     Data->WEngine()->SetIni(Data->Ini());
//
// The advertising data, the print and colour dialogs, the favourite icons
// and the calendar's shared pictures come with the parts that show them.
#pragma once
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Object.h"

class TXFotoPackHeaders;
class TXWInitFotoPacks;
class TXTemplatesBox;
class TXImagesBox;
class TXImagesGroupBox;
class TXStreamBox;
class TXFotoDeskEngine;
class TXVCalendars;
class TXVActiveCalendarEngine;
class TXAdv;
class TXAdvData;
class TMemoryStream;
class TXSlideShowOptionsDialog;
class TXFotoPrintDialog;
class TXFavIconDialog;
class TXStdColorDialog;
class TXDoubleColorDialog;

// Every pack type but fpNone.
Cardinal AllFotoPackTypes();

class TData : public TComponent {
    X_CLASS(TData, TComponent)
public:
    // DataModuleCreate.
    void Create(TComponent* AOwner) override;
    // DataModuleDestroy: the settings go unsaved.
    void BeforeDestruction() override;
    ~TData() override;

    TXFotoDeskIni* Ini() const { return FIni.get(); }
    TXFotoPackHeaders* Titles() const { return FTitles; }
    TXWInitFotoPacks* InitPacks() const { return FInitPacks; }
    TXTemplatesBox* PrintTemplates() const { return FPrintTemplates; }
    TXTemplatesBox* Layouts() const { return FLayouts; }
    TXImagesBox* WEImages() const { return FWEImages; }
    TXStreamBox* SlideLayout() const { return FSlideLayout; }
    TXFotoDeskEngine* WEngine() const { return FWEngine; }
    TXVCalendars* Calendars() const { return FCalendars; }
    TXVActiveCalendarEngine* CalendarEngine() const { return FCalendarEngine; }
    TXSlideShowOptionsDialog* SlideShowOptionsDlg() const { return FSlideShowOptionsDlg; }
    // The calendar print dialog on PrintTemplates, the engine's
    // (Lumeno.Data.Print.cpp).
    TXFotoPrintDialog* FotoPrintDlg() const { return FFotoPrintDlg; }

    // The ads (Lumeno.Data.Adv.cpp): the component with the ads data, the
    // built-in ads file, and the client data read from "clients.adv".
    TXAdv* Adv() const { return FAdv; }
    TMemoryStream* AdvStream() const { return FAdvStream.get(); }
    TXAdvData* ClientData() const { return FClientData.get(); }

    // The pickers of the calendar windows (Lumeno.Data.Calendars.cpp): the
    // favourite icons (with OK and Cancel), one colour and a pair of
    // colours. The icon picker gets FavIcons once the data loads.
    TXFavIconDialog* FavIconDlg() const { return FFavIconDlg; }
    TXStdColorDialog* ColorDlg() const { return FColorDlg; }
    TXDoubleColorDialog* DoubleColorDlg() const { return FDoubleColorDlg; }
    TXImagesGroupBox* FavIcons() const { return FFavIcons; }
    // The calendar's shared pictures ("hot_ex", "note_ex", "radio",
    // "photo", "JournalIcon"): the days' hot mark, the mark of a note cut
    // short and the picture of new journals are loaded from it.
    TXImagesBox* XImg() const { return FXImg; }

private:
    // Makes the pickers and gives the engine's calendar windows the
    // calendar engine and the pickers.
    void CreateCalendarDialogs();
    // Makes XImg and loads the calendar's shared pictures from it; the
    // module empties them again as it goes.
    void LoadSharedPictures();
    void ReleaseSharedPictures();
    TXFavIconDialog* FFavIconDlg = nullptr;
    TXImagesGroupBox* FFavIcons = nullptr;
    TXImagesBox* FXImg = nullptr;
    TXStdColorDialog* FColorDlg = nullptr;
    TXDoubleColorDialog* FDoubleColorDlg = nullptr;

    // Makes the ads' members and registers the program's billboards.
    void CreateAdv();
    // The print templates and the print dialog, handed to the engine.
    void CreatePrintDialog();

    TOwnedPtr<TXFotoDeskIni> FIni;
    TXFotoPackHeaders* FTitles = nullptr;
    TXWInitFotoPacks* FInitPacks = nullptr;
    TXTemplatesBox* FPrintTemplates = nullptr;
    TXTemplatesBox* FLayouts = nullptr;
    TXImagesBox* FWEImages = nullptr;
    TXStreamBox* FSlideLayout = nullptr;
    TXFotoDeskEngine* FWEngine = nullptr;
    TXVCalendars* FCalendars = nullptr;
    TXVActiveCalendarEngine* FCalendarEngine = nullptr;
    TXAdv* FAdv = nullptr;
    TOwnedPtr<TMemoryStream> FAdvStream;
    TOwnedPtr<TXAdvData> FClientData;
    TXSlideShowOptionsDialog* FSlideShowOptionsDlg = nullptr;
    TXFotoPrintDialog* FFotoPrintDlg = nullptr;
};
