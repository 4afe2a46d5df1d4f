// The words of the settings pages and the program's small dialogs, by id
// (read through LgWord). Their built-in English texts
// are in EnglishWords (framework/core/XSpark.Lg.English.cpp).
#pragma once
#include "framework/core/XSpark.Lg.h"

namespace FotoDlgWords {

// The calendar colour dialogs.
constexpr Cardinal wColorsCaption = 0x81005255u;
constexpr Cardinal wColorFiles = 0x8900DCD8u;
constexpr Cardinal wBackgroundColors = 0x82008238u;
constexpr Cardinal wWorkDays = 0x8200AEAEu;
constexpr Cardinal wSaturday = 0x8200EBA4u;
constexpr Cardinal wSunday = 0x82002E82u;
constexpr Cardinal wHoliday = 0x820076D7u;
constexpr Cardinal wTextColors = 0x8200F2CBu;
constexpr Cardinal wToday = 0x8200C318u;
constexpr Cardinal wOtherColors = 0x8200D61Bu;
constexpr Cardinal wShadow = 0x8200E4AFu;
constexpr Cardinal wGrid = 0x8200293Bu;
constexpr Cardinal wUseDefaultColors = 0x820087A8u;
constexpr Cardinal wBackground = 0x820056CEu;
constexpr Cardinal wText = 0x8200B8B6u;
constexpr Cardinal wColorFileFailed = 0x87005D01u;

// The Images page.
constexpr Cardinal wImagesCaption = 0x87005D10u;
constexpr Cardinal wMonitorSettings = 0x87005D11u;
constexpr Cardinal wUseImages = 0x87005D12u;
constexpr Cardinal wCheckAll = 0x87005D13u;
constexpr Cardinal wUncheckAll = 0x87005D14u;
constexpr Cardinal wReplaceWallpaper = 0x87005D15u;
constexpr Cardinal wRandomImages = 0x87005D16u;
constexpr Cardinal wImagePosition = 0x87005D17u;
constexpr Cardinal wImageResizing = 0x87005D18u;
constexpr Cardinal wThumbnailsSize = 0x87005D19u;
constexpr Cardinal wMyImages = 0x87005D1Au;
// wfMonthly to wf5min.
constexpr Cardinal wFrequencies[8] = { 0x87005D20u, 0x87005D21u, 0x87005D22u, 0x87005D23u, 0x87005D24u, 0x87005D25u,
    0x87005D26u, 0x87005D27u };
// Centre, best fit, stretch, fit width, fit height, tile, colour only.
constexpr Cardinal wPositions[7] = { 0x87005D28u, 0x87005D29u, 0x87005D2Au, 0x87005D2Bu, 0x87005D2Cu, 0x87005D2Du,
    0x87005D2Eu };
// Small, medium, large.
constexpr Cardinal wThnSizes[3] = { 0x87005D2Fu, 0x87005D30u, 0x87005D31u };
// Credits, print, delete.
constexpr Cardinal wThnButtons[3] = { 0x87005D32u, 0x87005D33u, 0x87005D34u };

// The Design page.
constexpr Cardinal wDesignCaption = 0x87005D40u;
constexpr Cardinal wCalendarFont = 0x87005D41u;
constexpr Cardinal wLeading = 0x87005D42u;
// Very tight to very loose.
constexpr Cardinal wLeadings[5] = { 0x87005D43u, 0x87005D44u, 0x87005D45u, 0x87005D46u, 0x87005D47u };
constexpr Cardinal wMonthNameVisibility = 0x87005D48u;
constexpr Cardinal wBackgroundTransparency = 0x87005D49u;
constexpr Cardinal wNotesTransparency = 0x87005D4Au;
constexpr Cardinal wCalendarLayout = 0x87005D4Bu;
constexpr Cardinal wEditColors = 0x87005D4Cu;
constexpr Cardinal wDefaultCharset = 0x87005D4Du;

// The Options page.
constexpr Cardinal wOptionsCaption = 0x87005D50u;
constexpr Cardinal wDesktopControls = 0x87005D51u;
constexpr Cardinal wIconTransparency = 0x87005D52u;
constexpr Cardinal wIconSize = 0x87005D53u;
// Large, medium, small.
constexpr Cardinal wIconSizes[3] = { 0x87005D54u, 0x87005D55u, 0x87005D56u };
constexpr Cardinal wOtherSettings = 0x87005D57u;
constexpr Cardinal wShowControl = 0x87005D58u;
constexpr Cardinal wHotKey = 0x87005D59u;

// Credits, strip, icons.
constexpr Cardinal wCreditsCaption = 0x87005D60u;
constexpr Cardinal wNoName = 0x87005D61u;
constexpr Cardinal wAuthor = 0x87005D62u;
constexpr Cardinal wTerms = 0x87005D63u;
constexpr Cardinal wReadLicense = 0x87005D64u;
constexpr Cardinal wLicenseCaption = 0x87005D65u;

// Pack delete confirmation and slide-show options.
constexpr Cardinal wDeleteOne = 0x87005D70u;
constexpr Cardinal wDeleteMany = 0x87005D71u;
constexpr Cardinal wDelete = 0x8100589Cu;
constexpr Cardinal wCancel = 0x8100BEF5u;
constexpr Cardinal wSave = 0x81000980u;
constexpr Cardinal wSlideCaption = 0x87005D72u;
constexpr Cardinal wChangeEvery = 0x87005D73u;
constexpr Cardinal wSeconds = 0x87005D74u;
constexpr Cardinal wSaveAndStart = 0x87005D75u;


// The calendar print dialog.
constexpr Cardinal wPrintCaption = 0x81007F85u;
constexpr Cardinal wPrintTransparency = 0x81009244u;
constexpr Cardinal wPrintFont = 0x8100A1A3u;
constexpr Cardinal wClose = 0x8100CAD2u;

}
