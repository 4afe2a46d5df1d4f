// Editions: series of picture packs the user can subscribe to. The servers
// send the list as table-of-contents entries; it is cached as one ".toc"
// file an edition in the editions folder, loaded here, given a check box
// an edition and shown in the editions dialog. The user's choice lives in
// the editions settings (TXFotoEditionsIniObject) and is sent as "edids".
//
//     Editions->Reload(Folder);
//     Editions->Prepare();
//     MergeEditionSettings(Editions->Items(), Settings->Editions());
//     String Wanted = Editions->WantedEditions(Settings);   // "a;b"
#pragma once
#include "framework/core/XSpark.Classes.h"
#include "framework/forms/XSpark.Toc.h"

class TXFotoEditionsIniObject;

// Language texts of the editions.
inline constexpr Cardinal wEditionCheck = 2181060862u;
inline constexpr Cardinal wEditionMore = 2181057196u;

class TXFotoEditionItem : public TXTocItem {
    X_CLASS(TXFotoEditionItem, TXTocItem)
};

class TXFotoEditions : public TXObservableComponent {
    X_CLASS(TXFotoEditions, TXObservableComponent)
public:
    void Create(TComponent* AOwner) override;
    ~TXFotoEditions() override;

    // The editions list; its items are TXFotoEditionItem.
    TXTocCollection* Items() const { return FItems.get(); }

    void Clear();
    // Adds an edition for every readable "*.toc" file of Folder.
    void LoadFolder(const String& Folder);
    void Reload(const String& Folder);
    // Every edition gets its check box "check" (first, checked) and texts
    // for "info" and "read" where the servers sent none.
    void Prepare();
    // The names of the wanted editions that are still offered, sorted,
    // each once, joined by ";". A wanted edition no longer offered is
    // unchecked in Settings.
    String WantedEditions(TXFotoEditionsIniObject* Settings);

private:
    TOwnedPtr<TXTocCollection> FItems;
};

// Every entry of Toc with a namesake in Settings (without regard to case)
// takes its checked state and those of its actions; nothing is added.
void MergeEditionSettings(TXTocCollection* Toc, TXTocIniCollection* Settings);
