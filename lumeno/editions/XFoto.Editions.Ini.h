// The editions settings kept in the desktop settings file: when the table
// of contents and the editions were last asked for, the entries the user
// hid, the user's choice of editions and the three server lists of the
// editions engine's requests.
#pragma once
#include "framework/core/XCore.Classes.h"
#include "framework/forms/XSpark.Toc.h"
#include "online/XNetClasses.h"
#include "platform/rtl/DateTime.h"

class TXFotoEditionsIniObject : public TXPersistent {
    X_CLASS(TXFotoEditionsIniObject, TXPersistent)
public:
    void Init() override;
    // The dates 0, no hidden entries, no editions and each server list
    // back to its two built-in entries.
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;

    // Set to today after a table of contents was shown.
    TDateTime LastUpdatesDate() const { return FLastUpdatesDate; }
    void SetLastUpdatesDate(TDateTime Value) { FLastUpdatesDate = Value; }
    // Set to today after the day's "auto_editions" reply.
    TDateTime LastEditionsDate() const { return FLastEditionsDate; }
    void SetLastEditionsDate(TDateTime Value) { FLastEditionsDate = Value; }
    // The weekly editions test of the tray form: set when a test was sent.
    TDateTime LastUpdateEditionsDate() const { return FLastUpdateEditionsDate; }
    void SetLastUpdateEditionsDate(TDateTime Value) { FLastUpdateEditionsDate = Value; }
    TStringList* HiddenToc() const { return FHiddenToc.get(); }
    void SetHiddenToc(TStringList* Value) { FHiddenToc->Assign(Value); }
    // Per edition: its checked state and those of its actions; a checked
    // action "check" marks an edition the user wants.
    TXTocIniCollection* Editions() const { return FEditions.get(); }
    TXServers* TocServers() const { return FTocServers.get(); }
    TXServers* FotoServers() const { return FFotoServers.get(); }
    TXServers* EditionServers() const { return FEditionServers.get(); }

private:
    TDateTime FLastUpdatesDate = 0;
    TDateTime FLastEditionsDate = 0;
    TDateTime FLastUpdateEditionsDate = 0;
    TOwnedPtr<TStringList> FHiddenToc;
    TOwnedPtr<TXTocIniCollection> FEditions;
    TOwnedPtr<TXServers> FTocServers;
    TOwnedPtr<TXServers> FFotoServers;
    TOwnedPtr<TXServers> FEditionServers;
};
