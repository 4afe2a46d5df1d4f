// The pickers the calendar windows use, and the windows' wiring.
#include "calendar_designs/XVGears.h"
#include "calendar_designs/XVHolidayFrames.h"
#include "calendar_designs/XVJournalD.h"
#include "forms/XStdImageD.h"
#include "lumeno/XCalendarColorsD.h"
#include "lumeno/XFoto.Desk.Engine.h"
#include "lumeno/XFoto.Dlgs.Thumbnails.h"
#include "lumeno/app/Lumeno.Data.h"

void TData::CreateCalendarDialogs()
{
    FFavIconDlg = New<TXFavIconDialog>(this);
    FFavIconDlg->SetName(u"FavIconDlg");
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
}
