// Table-of-contents panels whose download actions become requests of the
// network engine. A download action's arguments are tagged values:
//
//     <url>https://...</url>            what to fetch (http and https only)
//     <file><data>Pictures/x.wft</file> where to (macros expanded); empty: memory
//     <param>a=1</param>                POST lines (language and screen added)
//     <rename>1</rename>                the user picks the file first
//     <open>1</open>                    the file may be opened when written
//
// A target outside the data folder and the download folder is never
// written as named: the user picks the place, as with "rename".
#pragma once
#include "framework/forms/XITOCPanels.h"
#include "online/XNet.h"

class TXINetTocPanels : public TXITocPanels {
    X_CLASS(TXINetTocPanels, TXITocPanels)
public:
    TXNetEngine* NetEngine() const { return FNetEngine; }
    void SetNetEngine(TXNetEngine* Value);
    // After the inherited handling: an unhandled download action (a link,
    // ControlType 0) of either download kind starts through the engine,
    // the engine's OnDownloadComplete as its done callback.
    void DoTocAction(TXITocPanel* Panel, TXTocItem* Item, bool& Handled, TXTocActionItem* Action) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TXNetEngine* FNetEngine = nullptr; // borrowed, watched
};

// The net panels in a white box, coloured as the style's buttons.
class TXINetTocPanelsBox : public TXITocPanelsBox {
    X_CLASS(TXINetTocPanelsBox, TXITocPanelsBox)
public:
    void Create(TComponent* AOwner) override;
    TXINetTocPanels* NetGroups() const { return DynamicCast<TXINetTocPanels>(Groups()); }

protected:
    TXITocPanels* NewGroups() override;
};

// The tagged arguments of a download action.
struct TXTocDownloadArgs {
    String URL;
    String File; // macros expanded
    String Param;
    bool Rename = false;
    bool Open = false;

    static TXTocDownloadArgs Read(const String& Args);
    // 1 + 8, + 16 with Rename (or a target outside the allowed folders),
    // then + 32 with Open, else + 4.
    Byte DialogFlags() const;
    // The POST body: the "param" lines with language and screen; empty
    // without "param".
    String PostText() const;
};

// Whether File (expanded, absolute) lies inside the program's data folder
// or the user's download folder, links resolved as far as they exist.
bool IsTocDownloadTarget(const String& File);

// Starts the download of Action (its Args read as above); nil when nothing
// started.
TXNetWrapper* StartTocDownload(TXNetEngine* Engine, TXTocItem* Item, TXTocActionItem* Action);

// The entry's checked "download" action of kind xhtDownload as a file item
// of Files; false when there is none.
bool AddTocDownload(TXTocItem* Entry, TXNetFileCollection* Files);
