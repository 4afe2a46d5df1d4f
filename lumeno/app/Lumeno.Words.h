// The words the program's own windows show, by id, and the lookup in the
// current language. The built-in English texts of these ids are in
// EnglishWords (framework/core/XSpark.Lg.English.cpp).
#pragma once
#include "framework/core/XSpark.Lg.h"

namespace LumenoWords {

// The tray menu.
constexpr Cardinal wTrayOpen = 0x87004C01u;
constexpr Cardinal wTrayHolidays = 0x87004C02u;
constexpr Cardinal wTrayJournals = 0x87004C03u;
constexpr Cardinal wTrayQuickNote = 0x87004C04u;
constexpr Cardinal wTrayMyImages = 0x87004C05u;
constexpr Cardinal wTrayKXR = 0x87004C06u;
constexpr Cardinal wTrayPrint = 0x87004C07u;
constexpr Cardinal wTraySlideShowOptions = 0x87004C08u;
constexpr Cardinal wTrayStartSlideShow = 0x87004C09u;
constexpr Cardinal wTrayStopSlideShow = 0x87004C0Au;
constexpr Cardinal wTrayHideIcons = 0x87004C0Bu;
constexpr Cardinal wTrayShowIcons = 0x87004C0Cu;
constexpr Cardinal wTrayTransparentIcons = 0x87004C0Du;
constexpr Cardinal wTrayRunAtStartupOptions = 0x87004C0Eu;
constexpr Cardinal wTrayRunAtStartup = 0x87004C0Fu;
constexpr Cardinal wTrayLanguages = 0x87004C10u;
constexpr Cardinal wTraySubscribeEditions = 0x87004C11u;
constexpr Cardinal wTrayCheckUpdates = 0x87004C12u;
constexpr Cardinal wTrayPlugins = 0x87004C13u;
constexpr Cardinal wTrayAbout = 0x87004C14u;
constexpr Cardinal wTrayHelp = 0x81007E5Au;
constexpr Cardinal wTrayExit = 0x81008C1Fu;
// The recovery program is missing.
constexpr Cardinal wKXRMissing = 0x87004C15u;
constexpr Cardinal wKXRName = 0x87004C16u;
constexpr Cardinal wGetPlugin = 0x87004C17u;
// Said by the icon actions where the desktop keeps its icons to itself.
constexpr Cardinal wNotOnThisDesktop = 0x87004C18u;
// The About box and the licence.
constexpr Cardinal wVersion = 0x8100F17Au;
constexpr Cardinal wLicense = 0x87004C1Au;
constexpr Cardinal wMakerLine = 0x87004C1Bu;
constexpr Cardinal wMakerPage = 0x87004C1Cu;
constexpr Cardinal wCredits = 0x87004C1Du;
constexpr Cardinal wCreditsLine = 0x87004C1Eu;
// The online questions: the first run's offer of the editions, the
// table of contents.
constexpr Cardinal wFirstRunEditions = 0x87004C60u;
constexpr Cardinal wTocQuestion = 0x87004C61u;

// What the user made or set could not be kept.
constexpr Cardinal wSettingsDamaged = 0x87005102u;
constexpr Cardinal wDataFolderUnusable = 0x87005103u;
constexpr Cardinal wDataSaveFailed = 0x87005104u;
constexpr Cardinal wExitLosesNote = 0x87005105u;
constexpr Cardinal wKeptNotesFound = 0x87005106u;
constexpr Cardinal wKeptNotesNotPutBack = 0x87005107u;


}
