/*
 * Holds the built-in English word table and offers three uses of it: looking up one word by id,
 * loading all words into the running language's word list, and packing them into a complete
 * language file in a memory stream. The entries keep their texts as UTF-8 literals and convert
 * them to String each time they are used. Both the loading path and the packing path turn the
 * table into text with MakeWordTableText, so the line format is built in one place. Word 1 and the
 * project's LgID of 9 must agree, as must word 2 and the language's name.
 */
#include "framework/core/XSpark.Lg.English.h"
#include "framework/core/XCore.Filers.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XSpark.Lg.Filers.h"
#include "framework/core/XSpark.Lg.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/StrUtils.h"

namespace {

// Word 1 is the table's language id, in decimal; word 2 its ISO name.
constexpr TXEnglishWord Words[] = {
    { 1, "9" },
    { 2, "en" },
    // Card image copy: its log lines and the read-error dialog.
    { 2181097166u, "Copying the card to %s" },
    { 2181039062u, "Skipped clusters" },
    { 2181040145u, "Unreadable cluster" },
    { 2181059441u, "Unreadable clusters" },
    { 2248176157u, "The card image is complete." },
    { 2181078020u, "Last cluster copied" },
    { 2248172134u, "The copy was cancelled." },
    { 2164265694u, "Error" },
    // Opening a link or a mail address failed.
    { 0x86005749u, "%s could not be opened: no program to open it with was found, or it failed." },
    { 0x86005151u, "No e-mail program could be started for %s." },
    { 2248207101u, "The card is no longer there." },
    // Command buttons.
    { 0x81004792u, "OK" },
    { 0x8100CAD2u, "Close" },
    { 0x8100BEF5u, "Cancel" },
    { 0x81002000u, "&Next" },
    { 0x8200D24Du, "Check now" },
    { 0x810023E3u, "No, thanks" },
    { 0x8100589Cu, "Delete" },
    { 0x8100BA12u, "Download" },
    { 0x81003288u, "Run" },
    { 0x81000F42u, "Open folder" },
    { 0x810016B8u, "Open" },
    { 0x81000980u, "Save" },
    { 0x8200B1F5u, "Do not show this message again" },
    { 0x8600E993u, "The dialog could not be shown." },
    // The help dialog.
    { 0x81007E5Au, "Help" },
    { 0x8100A5F2u, "Save As" },
    { 0x890005DCu, "Rich Text Format" },
    // The about dialog.
    { 0x8100A80Du, "About" },
    { 0x81005C1Eu, "Check for Updates" },
    { 0x8100F17Au, "Version" },
    // The timed update check.
    { 0x8600C5A1u, "Would you like to check for updates now?" },
    // The standard colour dialog.
    { 0x810008E1u, "Color" },
    // The locale dialog (ids 0x870031xx are ours) and the month names.
    { 0x87003109u, "Month and Day Names" },
    { 0x87003101u, "Month Names" },
    { 0x87003102u, "Day Names" },
    { 0x87003103u, "Long Month Names" },
    { 0x87003104u, "Short Month Names" },
    { 0x87003105u, "Long Day Names" },
    { 0x87003106u, "Short Day Names" },
    { 0x87003107u, "First Letter" },
    { 0x87003108u, "First day of the week" },
    { 0x87003110u, "Monday" },
    { 0x87003111u, "Tuesday" },
    { 0x87003112u, "Wednesday" },
    { 0x87003113u, "Thursday" },
    { 0x87003114u, "Friday" },
    { 0x87003115u, "Saturday" },
    { 0x87003116u, "Sunday" },
    { 0x8100CCBFu, "January" },
    { 0x81001B94u, "February" },
    { 0x8100913Eu, "March" },
    { 0x81008C06u, "April" },
    { 0x81008233u, "May" },
    { 0x81002ACEu, "June" },
    { 0x81009FEFu, "July" },
    { 0x81008BF8u, "August" },
    { 0x8100A324u, "September" },
    { 0x81004957u, "October" },
    { 0x8100BC78u, "November" },
    { 0x81005BB9u, "December" },
    { 0x81001413u, "Restore Defaults" },
    // The rich-text editor's format bar (ids 0x870031xx are ours).
    { 0x87003120u, "Load..." },
    { 0x87003121u, "Save..." },
    { 0x87003122u, "Undo" },
    { 0x87003123u, "Bold" },
    { 0x87003124u, "Italic" },
    { 0x87003125u, "Underline" },
    { 0x87003126u, "Strikeout" },
    { 0x87003127u, "Colour..." },
    { 0x87003128u, "Icon..." },
    { 0x87003129u, "Select All" },
    { 0x8700312Au, "Cut" },
    { 0x8700312Bu, "Copy" },
    { 0x8700312Cu, "Paste" },
    { 0x8700312Du, "Paste Special..." },
    { 0x8700312Eu, "Bullets" },
    { 0x8700312Fu, "Align Left" },
    { 0x87003130u, "Center" },
    { 0x87003131u, "Align Right" },
    { 0x87003132u, "Print..." },
    { 0x87003133u, "Text files" },
    { 0x8600236Eu, "The file \"%s\" could not be loaded." },
    { 0x86001B4Bu, "The file \"%s\" could not be saved." },
    // What the user made could not be kept (ids 0x870051xx are ours).
    { 0x87005101u, "Your changes could not be saved (error %s): %s\n\nThe window stays open; closing it tries again." },
    { 0x87005102u,
        "The settings file could not be read; the settings start again from their defaults. The damaged file is kept "
        "as \"%s\"." },
    { 0x87005103u, "The data folder \"%s\" cannot be written (%s). The program ends." },
    { 0x87005104u, "Saving into the data folder \"%s\" failed (error %s): %s" },
    { 0x87005105u, "A note could not be saved. Exit anyway and lose it?" },
    { 0x87005106u,
        "When the session last ended, the data folder could not take the notes you had typed. They were kept in "
        "\"%s\".\n\nPut them back into your notes now? (No keeps the file, and this question comes again at the "
        "next start.)" },
    { 0x87005107u, "The kept notes could not be put back (%s). They stay in \"%s\"." },
    { 0x87005108u, "Your changes could not be saved (error %s): %s" },
    // The picture dialogs.
    { 0x8100E324u, "Picture" },
    // The recovery wizard: page buttons, command frames, folder and image-file choices.
    { 0x8100257Fu, "Back" },
    { 0x81005034u, "Continue" },
    { 0x8100AF97u, "Yes" },
    { 0x8100B6D6u, "No" },
    { 0x81002A49u, "Stop" },
    { 0x81008C1Fu, "Exit" },
    { 0x8900D263u, "Card image files" },
    { 0x8100EDA9u, "Choose the folder for the recovered files" },
    { 0x810064BFu, "Create New Folder" },
    { 0x810083FEu, "New Folder" },
    { 0x8600DE2Au, "The folder %s could not be created." },
    { 0x86003120u, "There is not enough free space for the recovered files on %s." },
    { 0x8600CFB0u, "Please choose a folder on another drive." },
    { 0x860092E4u, "The recovered files cannot be written onto the card they are read from." },
    { 0x81008CFEu, "About" },
    { 0x8600F101u, "The card %s cannot be read by this user. Ask for read access (members of the group %s have it)." },
    { 0x8600F102u, "The recovered files could not be written to the chosen folder. Is the disk full?" },
    { 0x8600F103u,
        "The recovered files could not be written: the chosen folder is on a read-only disk. Please choose another "
        "folder." },
    { 0x8600F104u,
        "The recovered files could not be written: this user may not write to the chosen folder. Please choose another "
        "folder." },
    { 0x8600F105u, "The recovered files could not be written to the chosen folder (%s)." },
    { 0x8600F106u, "%s is not a card image file: it is a device, a folder or a pipe. Please choose an image file." },
    { 0x8600F107u, "Files written: %s. Files that could not be written: %s." },
    { 0x8600F108u, "The search was stopped before it reached the end of the card: more files may be on it." },
    { 0x8600F109u, "The restore was stopped: %s of the %s chosen files were written." },
    { 0x8600F10Au, "%s: %s of the %s chosen files were written to %s. Not written: %s." },
    { 0x8600F10Bu, "The disk is full" },
    { 0x8600F10Cu, "The files could not be written (%s)" },
    { 0x8600F10Du,
        "The card image ends %s before its file system does: files in the missing part could not be found." },
    { 0x8600F10Eu, "The card ends %s before its file system does: files in the missing part could not be found." },
    { 0x8600F10Fu, "and %s more" },
    { 0x8600F110u, "Not every file could be restored" },
    { 0x8600F111u, "Restoring %s files (%s) to:" },
    { 0x8600F120u, "Only the first %s of the card could be read" },
    { 0x8600F121u,
        "No photos or videos were found in the first %s of this card. The rest of the card could not be read." },
    { 0x8600F122u, "Only the first %s of the card could be read: the image file ends there." },
    { 0x8600F123u, "The image file is incomplete" },
    { 0x8600F124u,
        "Only the first %s of the card could be read: files that reach past that point were written with zeros "
        "where the card delivered nothing." },
    { 0x8600F141u, "The recovered files cannot be written to the folder %s." },
    { 0x8600F142u, "The disk is read-only." },
    { 0x8600F143u, "This user may not write there." },
    { 0x8600F144u, "There is no space left on the disk." },
    { 0x8600F145u, "The disk does not allow this name." },
    { 0x8600F146u, "The system says: %s." },
    { 0x8600F147u, "Please choose another folder." },
    { 0x8600F140u, "The names of %s files were too long for the folder %s: they were written under shortened names." },
    // The wallpaper calendar's tray menu, its messages and its About box
    // (ids 0x87004Cxx are ours).
    { 0x87004C01u, "Wallpaper Calendar Settings..." },
    { 0x87004C02u, "Holidays..." },
    { 0x87004C03u, "Journal..." },
    { 0x87004C04u, "Quick Note..." },
    { 0x87004C05u, "My Pictures..." },
    { 0x87004C06u, "Recover Photos..." },
    { 0x87004C07u, "Print Calendar..." },
    { 0x87004C08u, "Slide Show Options..." },
    { 0x87004C09u, "Start Slide Show" },
    { 0x87004C0Au, "Stop Slide Show" },
    { 0x87004C0Bu, "Hide Desktop Icons" },
    { 0x87004C0Cu, "Show Desktop Icons" },
    { 0x87004C0Du, "Transparent Icon Labels" },
    { 0x87004C0Eu, "Run at Startup Options" },
    { 0x87004C0Fu, "Run at Startup" },
    { 0x87004C10u, "Languages" },
    { 0x87004C11u, "Subscribe to Editions..." },
    { 0x87004C12u, "Check for New Pictures..." },
    { 0x87004C13u, "Plug-ins" },
    { 0x87004C14u, "About..." },
    { 0x87004C15u, "The photo recovery program %s is not installed beside the wallpaper calendar." },
    { 0x87004C16u, "Quorvale Sorvane Recovery" },
    { 0x87004C17u, "Get It" },
    { 0x87004C18u, "not available on this desktop" },
    { 0x87004C1Au, "License" },
    { 0x87004C1Bu, "Made by Quorvale." },
    { 0x87004C1Cu, "Visit the wallpaper calendar's home page" },
    { 0x87004C1Du, "Picture credits" },
    { 0x87004C1Eu, "Demo pictures: drawn by the program itself." },
    // The wallpaper's desktop controls: their hints.
    { 2264959454u, "Wallpaper calendar settings" },
    { 2181055055u, "Pictures" },
    { 2264941860u, "Show or hide the calendar" },
    { 2264955834u, "Show or hide the notes" },
    { 2264974955u, "Show or hide the desktop icons" },
    { 2164272848u, "Recover photos" },
    { 2164281121u, "Radio" },
    { 2264926358u, "Next picture" },
    { 2264968566u, "Previous picture" },
    { 2231395188u, "Print this picture with a calendar" },
    { 2264972488u, "The picture's web page" },
    { 2264986419u, "About this picture" },
    // The recovery wizard's pages.
    { 2164321584u, "About the Program" },
    { 2181099373u,
        "This wizard finds the photos, videos and sound files that are still on a memory card, also "
        "deleted ones and those of a card formatted since, and copies them into a folder of your choice. "
        "Nothing is written to the card." },
    { 2181075193u, "Select the drive of your memory card or camera" },
    { 2181046183u,
        "Connect the card or the camera, then choose it in the list. Do not write anything to the card "
        "until the files are restored." },
    { 2181079397u, "The card's size could not be read. Choose it from the list, or type it in." },
    { 2181084799u, "How do I find my memory card?" },
    { 2164311753u, "Refresh Drives" },
    { 2181100001u, " – the system's disk" },
    { 2181042970u, "Select Size" },
    { 2181067923u, "Predefined size" },
    { 2181083390u, "Custom size" },
    { 2181086453u, "Status" },
    { 2164309640u, "Save Log" },
    { 2298520805u, "Text files" },
    { 2298503191u, "All files" },
    { 2164321471u, "Found Files" },
    { 2181039550u, "Sort by" },
    { 2214627351u, "LIMITED SIZE QUICK PREVIEW" },
    { 2197821289u, "at most %s" },
    { 2164284396u, "Check All" },
    { 2164265829u, "Uncheck All" },
    { 2181057005u, "Show thumbnails" },
    { 2181065185u, "Show details" },
    { 2164306430u, "Name" },
    { 2164315143u, "Image Size" },
    { 2164286890u, "Size" },
    { 2164295894u, "Type" },
    { 2164289883u, "Created" },
    { 2181058065u, "None" },
    { 2181086110u, "Name" },
    { 2181058848u, "Image Size" },
    { 2181084587u, "Size" },
    { 2181098116u, "Type" },
    { 2181076676u, "Created" },
    { 2164269745u, "Unknown" },
    { 2181090448u, "Loading preview..." },
    { 2181067325u, "File size: %s" },
    { 2181090778u, "File size: %s, no picture size" },
    { 2181054985u, "File size: %s, picture %s" },
    { 2181043594u, "Files are saved to:" },
    // The recovery wizard's pages and program (ids 0x8600F1xx are ours).
    { 0x81005E3Fu, "&Next >" },
    { 0x81003AF5u, "Select Action" },
    { 0x81004BE2u, "Select Memory Card" },
    { 0x8600EA2Fu, "The selected drive cannot be read. Please choose another one." },
    { 0x8100503Au, "Please wait" },
    { 0x86004670u, "Do you want to stop?" },
    { 0x8100D967u, "The memory card image file is ready" },
    { 0x81009D8Eu, "Creating the image file was cancelled" },
    { 0x810077C6u, "The image file could not be created" },
    { 0x810048F4u, "Finish" },
    { 0x8100EE89u, "Select File Types" },
    { 0x860069E4u, "Do you want to stop the search? The files found so far will be shown." },
    { 0x8100C3DAu, "The search was stopped" },
    { 0x810067CCu, "Found Files" },
    { 0x8100BF5Cu, "Recover >" },
    { 0x8600E1DAu, "The found files have not been restored yet. Do you really want to exit?" },
    { 0x82004822u, "Yes, I want to exit without restoring the files" },
    { 0x8100D382u, "Restoring files" },
    { 0x810094F2u, "Restoring was stopped" },
    { 0x81006FF9u, "The files were restored" },
    { 0x8600C238u, "Please select at least one file to restore!" },
    { 0x860073ABu, "No photos or videos were found on this card." },
    { 0x81006012u, "License Agreement" },
    { 0x8100117Bu, "version" },
    { 0xC100785Au, "home page" },
    { 0x82007CDEu, "Support" },
    // Online content: network progress and end reports.
    { 0x8200D415u, "%s left: %s of %s (%s)" },
    { 0x8200C8FCu, "%s received" },
    { 0x82000712u, "%s KB/s" },
    { 0x8200F2A9u, "%s in %s" },
    { 0x83008E4Cu, "h" },
    { 0x8300CBAAu, "min" },
    { 0x830078F3u, "s" },
    { 0x86003175u, "The file %s could not be written." },
    { 0x8600849Du, "The server has nothing for this version of the program." },
    { 0x8600D98Cu, "The server refused the request." },
    { 0x86006DC8u, "The server could not be reached. Please check the internet connection and try again." },
    // Online content: the download dialog.
    { 0x82007C89u, "Close when the download is complete" },
    { 0x810091B5u, "Connecting" },
    { 0x8100C192u, "Download" },
    { 0x810010C2u, "Download complete" },
    { 0x8600D932u, "%s has been downloaded. Do you want to open it?" },
    { 0x86001635u, "%s has been downloaded. Do you want to run it?" },
    // Online content: the table-of-contents dialogs.
    { 0x8600F77Du, "There are no new downloads available at this time." },
    { 0x8100648Cu, "Mark All" },
    { 0x8100177Bu, "Unmark All" },
    { 0x8100BD61u, "Show Hidden" },
    { 0x82003579u, "Hidden items" },
    // Online content: the editions and their dialog; the wallpaper
    // calendar's online questions (ids 0x87004C6x are ours).
    { 0x820058FEu, "Subscribe" },
    { 0x82004AACu, "More..." },
    { 0x8100DB58u, "Update List" },
    { 0x8100FF54u, "Picture Editions" },
    { 0x87004C60u,
        "Welcome to %s! Picture editions bring new wallpapers every month. Would you like to choose your editions "
        "now?" },
    { 0x87004C61u, "New pictures may be waiting for you. Would you like to check for them now?" },
    { 0x87004C62u, "There are no picture editions to subscribe to yet. Please try again later." },
    // The wallpaper calendar's settings pages and small dialogs.
    { 0x81005255u, "Calendar Colors" },
    { 0x8900DCD8u, "Calendar colors" },
    { 0x82008238u, "Background Colors" },
    { 0x8200AEAEu, "Work Days" },
    { 0x8200EBA4u, "Saturday" },
    { 0x82002E82u, "Sunday" },
    { 0x820076D7u, "Holiday" },
    { 0x8200F2CBu, "Text Colors" },
    { 0x8200C318u, "Today" },
    { 0x8200D61Bu, "Other Colors" },
    { 0x8200E4AFu, "Shadow" },
    { 0x8200293Bu, "Grid" },
    { 0x820087A8u, "Use default colors" },
    { 0x820056CEu, "Background" },
    { 0x8200B8B6u, "Text" },
    { 0x87005D01u, "The file could not be read as calendar colors." },
    { 0x87005D10u, "Images" },
    { 0x87005D11u, "Change settings for monitor" },
    { 0x87005D12u, "Use Images" },
    { 0x87005D13u, "Check All" },
    { 0x87005D14u, "Uncheck All" },
    { 0x87005D15u, "Replace Wallpaper" },
    { 0x87005D16u, "Use images in random order" },
    { 0x87005D17u, "Image Position" },
    { 0x87005D18u, "Enable image resizing" },
    { 0x87005D19u, "Thumbnails Size" },
    { 0x87005D1Au, "Use My Own Images" },
    { 0x87005D20u, "Every month" },
    { 0x87005D21u, "Every week" },
    { 0x87005D22u, "Every day" },
    { 0x87005D23u, "Every hour" },
    { 0x87005D24u, "Every 30 minutes" },
    { 0x87005D25u, "Every 15 minutes" },
    { 0x87005D26u, "Every 10 minutes" },
    { 0x87005D27u, "Every 5 minutes" },
    { 0x87005D28u, "Center" },
    { 0x87005D29u, "Best fit" },
    { 0x87005D2Au, "Stretch" },
    { 0x87005D2Bu, "Fit width" },
    { 0x87005D2Cu, "Fit height" },
    { 0x87005D2Du, "Tile" },
    { 0x87005D2Eu, "Color only" },
    { 0x87005D2Fu, "Small" },
    { 0x87005D30u, "Medium" },
    { 0x87005D31u, "Large" },
    { 0x87005D32u, "Picture credits" },
    { 0x87005D33u, "Print" },
    { 0x87005D34u, "Delete the pack" },
    { 0x87005D40u, "Design" },
    { 0x87005D41u, "Calendar Base Font" },
    { 0x87005D42u, "Set Leading" },
    { 0x87005D43u, "Very tight" },
    { 0x87005D44u, "Tight" },
    { 0x87005D45u, "Normal" },
    { 0x87005D46u, "Loose" },
    { 0x87005D47u, "Very loose" },
    { 0x87005D48u, "Month Name Visibility" },
    { 0x87005D49u, "Background Transparency" },
    { 0x87005D4Au, "Notes Transparency" },
    { 0x87005D4Bu, "Calendar Layout" },
    { 0x87005D4Cu, "Edit Calendar Colors" },
    { 0x87005D4Du, "(Default)" },
    { 0x87005D50u, "Options" },
    { 0x87005D51u, "Desktop Controls" },
    { 0x87005D52u, "Icon Transparency" },
    { 0x87005D53u, "Icon Size" },
    { 0x87005D54u, "Large" },
    { 0x87005D55u, "Medium" },
    { 0x87005D56u, "Small" },
    { 0x87005D57u, "Other Settings" },
    { 0x87005D58u, "Show on the desktop" },
    { 0x87005D59u, "Hot key:" },
    { 0x87005D60u, "Picture Credits" },
    { 0x87005D61u, "Untitled picture" },
    { 0x87005D62u, "Author" },
    { 0x87005D63u, "You may use this image:" },
    { 0x87005D64u, "Read Image License" },
    { 0x87005D65u, "Image License" },
    { 0x87005D70u, "Do you want to delete this picture?" },
    { 0x87005D71u, "Do you want to delete this pack of pictures?" },
    { 0x87005D72u, "Slide Show Options" },
    { 0x87005D73u, "Change image every" },
    { 0x87005D74u, "seconds" },
    { 0x87005D75u, "Save && Start Slide Show " },
    // The desktop controls' commands.
    { 0x87007C01u, "This picture cannot be shown on this monitor. Your own pictures open in My Lumeno." },
    { 0x87007C02u, "Open My Lumeno" },
    { 0x87007C03u, "Not Now" },
    { 0x87007C04u, "Pictures of a folder or a list are not deleted here; remove them from their folder." },
    { 0x87007C05u, "New pictures" },
    { 0x87007C06u, "This picture cannot be shown: it is damaged or too large." },
    // The calendar windows: tree, journal, quick note, printing.
    { 0x81009789u, "Change Icon" },
    { 0x8600B4B6u, "Do you want to delete the selected item?" },
    { 0x86004E07u, "The document could not be printed. Check the printer, the paper size and the margins." },
    { 0x810014ECu, "Journal" },
    { 0x8100D6AAu, "Quick Note" },
    // The event and holiday editors and the holidays window (ids 0x87006Axx are ours).
    { 2181098759u, "Start" },
    { 2181061171u, "End" },
    { 0x87006A01u, "at" },
    { 2181082474u, "Category" },
    { 0x87006A02u, "Privacy" },
    { 2181081367u, "Color" },
    { 2181077962u, "Day" },
    { 2181090754u, "Custom" },
    { 2181039715u, "Repeat" },
    { 2197831594u, "until" },
    { 2181098226u, "One time" },
    { 2181058902u, "Hourly" },
    { 2181063196u, "Daily" },
    { 2181040189u, "Weekly" },
    { 2181091720u, "Monthly" },
    { 2181055190u, "Yearly" },
    { 2181085793u, "Repeat every" },
    { 2197833503u, "hours" },
    { 2197867121u, "days" },
    { 2197843005u, "weeks on" },
    { 2197841509u, "months" },
    { 2181092578u, "Monday" },
    { 2181046679u, "Tuesday" },
    { 2181066262u, "Wednesday" },
    { 2181067542u, "Thursday" },
    { 2181040231u, "Friday" },
    { 2181064945u, "First" },
    { 2181092245u, "Second" },
    { 2181098380u, "Third" },
    { 2181067308u, "Fourth" },
    { 2181079718u, "Last" },
    { 2181102686u, "Last day of the month" },
    { 2164323891u, "New" },
    { 2164323153u, "Holidays" },
    { 2181089780u, "Birthday" },
    { 2181082421u, "Meeting" },
    { 2181083222u, "Anniversary" },
    { 2181050720u, "Vacation" },
    { 2181100530u, "Personal" },
    // The wallpaper calendar's print dialog.
    { 0x81007F85u, "Print" },
    { 0x81009244u, "Transparency:" },
    { 0x8100A1A3u, "Font..." },
};

}

// The span views the static array, so it stays valid for the program's whole life. It lists the
// entries in source order. That order includes texts repeated under different ids, such as "About"
// at 0x8100A80D and 0x81008CFE, and callers must not treat texts as unique keys.
std::span<const TXEnglishWord> EnglishWords()
{
    return Words;
}

// Looks up one word without any loaded language. Nothing is cached, so each call converts the
// found text again.
String EnglishWord(Cardinal Id)
{
    // The search is linear over the whole table, and the first entry with a matching id wins. With
    // several hundred entries, a caller that needs many words should build its own map from
    // EnglishWords instead.
    for (const TXEnglishWord& W : Words)
        if (W.Id == Id)
            return UTF8ToString(W.Text);
    // An id not in the table yields an empty String. A caller that needs a fallback text has to
    // test for emptiness itself.
    return String();
}

// Fills the current language's word list from the table without building a full language project.
// The language name, application id and version are not involved here.
void LoadEnglishWords()
{
    // Does nothing when Lg() is null, so calling this before a language object exists is harmless
    // but loads nothing.
    if (!Lg())
        return;
    // The pairs keep the table's order, and the text is built from them by the same routine the
    // language file uses. Words loaded here are therefore read back exactly as those of the packed
    // English language.
    std::vector<std::pair<Cardinal, String>> Table;
    for (const TXEnglishWord& W : Words)
        Table.push_back({ W.Id, UTF8ToString(W.Text) });
    // Holds one line per entry, so its size grows with the table and with each word's encoded
    // length.
    const UTF8String Text = MakeWordTableText(Table);
    // The stream lives only for this call; TOwnedPtr frees it when the function returns, whether
    // LoadWords succeeds or throws.
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    // The size is cast to Int64 because WriteBuffer takes a signed 64-bit count. Texts larger than
    // that cannot occur here.
    Stream->WriteBuffer(Text.data(), Int64(Text.size()));
    // After writing, the position is at the end. Without this rewind LoadWords would start at the
    // end and read nothing.
    Stream->SetPosition(0);
    // The words go into Lg()->Words(). Lg() is read again here, after the null check above.
    LoadWords(Lg()->Words(), Stream.get());
}

// Builds the word-table text. Each entry becomes one line: its id as IntToHex with width 8, then
// "=", then the word's UTF-8 bytes passed through xStr::EncodeDigits with 36, then "\r\n". For
// example, the entry 0x87003101 starts its line with "87003101=". A Cardinal never needs more than
// 8 hex digits, so every key has the same width. An empty table yields an empty text.
UTF8String MakeWordTableText(const std::vector<std::pair<Cardinal, String>>& Table)
{
    UTF8String Text;
    // Entries are written in the vector's order. Duplicate ids are written twice, each on its own
    // line; this routine does not merge or check them.
    for (const auto& [Id, Word] : Table) {
        // The word is first turned into UTF-8 bytes with ToCodePage. This holds for texts outside
        // ASCII too, such as the en dash in " – the system's disk", before they are encoded. The
        // reader must undo the same encoding, or those words come back wrong.
        const TCodePageString Digits = xStr::EncodeDigits(ToCodePage(Word, CP_UTF8), 36);
        // Digits.Bytes is copied byte by byte into a std::string so it can be joined to the UTF-8
        // key and the line ending.
        Text += StringToUTF8(IntToHex(UInt64(Id), 8)) + "=" + std::string(Digits.Bytes.begin(), Digits.Bytes.end()) +
            "\r\n";
    }
    // The text is returned by value; the callers write its bytes into a stream with WriteBuffer.
    return Text;
}

// Packs the English table and the caller's named streams into a language file in a new memory
// stream. The stream is left at position 0 and is the caller's to free.
// TXAppWizard::AddLanguageStream does not take it over. Any failure returns nullptr, and no
// partial file is handed out.
TMemoryStream* NewEnglishLanguageStream(Cardinal AppID, Cardinal AppVer, const std::vector<TXLgNamedStream>& Streams)
{
    // TOwnedPtr frees the project on every return path: after saving it into the stream, and on
    // each early nullptr return.
    TOwnedPtr<TXLgProject> Project(New<TXLgProject>());
    Project->SetName(u"English");
    // 9 is the id given in the table's word 1. Changing one without the other would make the
    // file's header and its words disagree.
    Project->SetLgID(9);
    // AppID and AppVer are stored in the file as given. This routine does not check them.
    Project->SetAppID(AppID);
    Project->SetAppVer(AppVer);
    // The table is rebuilt here rather than shared with LoadEnglishWords, but it uses the same
    // routine, so the two texts are byte for byte equal.
    std::vector<std::pair<Cardinal, String>> Table;
    for (const TXEnglishWord& W : Words)
        Table.emplace_back(W.Id, UTF8ToString(W.Text));
    const UTF8String Text = MakeWordTableText(Table);
    // The word text goes into the project's Words stream as raw bytes, with nothing added before
    // or after it.
    Project->Words()->WriteBuffer(Text.data(), Int64(Text.size()));
    // Each named stream becomes one item of the project, in the order given. An empty vector
    // yields a file with words and no streams.
    for (const TXLgNamedStream& Named : Streams) {
        // The item is added before its data is loaded, so a failure below leaves a half-filled
        // item in the project. That project is then freed and never saved.
        TXBI* Item = Project->Streams()->Add();
        Item->SetDisplayName(Named.Name);
        // Named.Data is copied into a vector to back the TBytesStream, so the caller's data is
        // only read. The copy is freed after each iteration.
        TOwnedPtr<TBytesStream> Data(New<TBytesStream>(std::vector<Byte>(Named.Data.begin(), Named.Data.end())));
        // Named.Kind tells the item how to read the bytes. If any one stream cannot be loaded, the
        // whole language is given up, not just that item.
        if (!Item->Data()->LoadFromStream(Named.Kind, Data.get()))
            return nullptr;
    }
    // The stream is held by TOwnedPtr until it is handed over, so a failed save frees it.
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    // The project is written with the TXLgFiler class. A failed save returns nullptr, just like a
    // failed item load.
    if (!FilerSaveToStream(Stream.get(), TXLgFiler::StaticClass(), Project.get(), false, nullptr))
        return nullptr;
    // Rewound so a reader such as the wizard can read the header from the start without seeking.
    Stream->SetPosition(0);
    // release() hands ownership to the caller. From here on, nothing in this function frees the
    // stream.
    return Stream.release();
}
