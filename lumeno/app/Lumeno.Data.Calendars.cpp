// The pickers the calendar windows use, the windows' wiring, and the
// calendar's shared pictures.
#include "calendar_pages/XDesign.Live.h"
#include "calendar_model/XVData.h"
#include "calendar_windows/XVGears.h"
#include "calendar_windows/XVHolidayFrames.h"
#include "calendar_windows/XVJournalD.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XStdImageD.h"
#include "lumeno/dialogs/XCalendarColorsD.h"
#include "lumeno/skins/XFoto.CalendarImages.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/dialogs/XFoto.Dlgs.Thumbnails.h"
#include "lumeno/app/Lumeno.Data.h"

namespace {

// The pictures the data module puts into the calendar's shared ones, with
// the index of each in XImg.
struct TSharedPicture {
    TXImageObject* (*Shared)();
    Integer Index;
};

constexpr TSharedPicture SharedPictures[] = {
    { HotPicture, ciHotEx },
    { MoreNotePicture, ciNoteEx },
    { DefaultJournalImage, ciJournalIcon },
};

}

void TData::CreateCalendarDialogs()
{
    FFavIcons = New<TXImagesGroupBox>(this);
    FFavIcons->SetName(u"FavIcons");
    LoadFavIcons(FFavIcons->Images());
    FFavIconDlg = New<TXFavIconDialog>(this);
    FFavIconDlg->SetName(u"FavIconDlg");
    FFavIconDlg->SetCommandFrameClass(TXCmdOKCancel::StaticClass());
    FColorDlg = New<TXStdColorDialog>(this);
    FColorDlg->SetName(u"ColorDlg");
    FDoubleColorDlg = New<TXDoubleColorDialog>(this);
    FDoubleColorDlg->SetName(u"DoubleColorDlg");
    for (TXCustomVCalendarsDialog* Dialog : { static_cast<TXCustomVCalendarsDialog*>(FWEngine->HolidayDialog()),
             static_cast<TXCustomVCalendarsDialog*>(FWEngine->JournalDialog()),
             static_cast<TXCustomVCalendarsDialog*>(FWEngine->QNoteDialog()) }) {
        if (!Dialog)
            continue;
        TXVTreeGear* Gear = Dialog->DataGear();
        Gear->SetpEngine(FCalendarEngine);
        Gear->SetpImageDlg(FFavIconDlg);
        Gear->SetpColorDlg(FColorDlg);
        Gear->SetpDoubleColorDlg(FDoubleColorDlg);
    }
    LoadSharedPictures();
}

void TData::LoadSharedPictures()
{
    FXImg = New<TXImagesBox>(this);
    FXImg->SetName(u"XImg");
    LoadCalendarImages(FXImg);
    for (const TSharedPicture& P : SharedPictures)
        if (P.Index < FXImg->Images()->Count())
            P.Shared()->Assign(FXImg->Images()->Items(P.Index)->ImageData());
}

void TData::ReleaseSharedPictures()
{
    // The shared pictures outlive the module; what it put there goes with
    // it, so nothing made later draws this module's pictures.
    for (const TSharedPicture& P : SharedPictures)
        P.Shared()->Clear();
}
