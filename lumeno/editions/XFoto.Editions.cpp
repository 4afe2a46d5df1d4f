/*
 * Keeps the editions read from the cached ".toc" files, gives each one a leading check action, and
 * turns the user's saved choice into the ";"-joined names sent to the servers. Prepare works on
 * the loaded items, so it follows Reload. WantedEditions matches the saved choices against those
 * same items and writes back an unchecked state for any choice that is no longer loaded.
 */
#include "lumeno/editions/XFoto.Editions.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XSpark.Toc.Filer.h"
#include "lumeno/editions/XFoto.Editions.Ini.h"
#include "platform/rtl/StringList.h"

X_REGISTER_CLASS(TXFotoEditionItem)
X_REGISTER_CLASS(TXFotoEditions)

void TXFotoEditions::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The collection is created without a persistent owner and with TXFotoEditionItem as its item
    // class, so every Add yields an edition item.
    FItems.reset(New<TXTocCollection>(static_cast<TPersistent*>(nullptr), TXFotoEditionItem::StaticClass()));
}

TXFotoEditions::~TXFotoEditions() = default;

void TXFotoEditions::Clear()
{
    FItems->Clear();
}

void TXFotoEditions::LoadFolder(const String& Folder)
{
    TOwnedPtr<TStringList> Files(New<TStringList>());
    ListFiles(Folder, u"*.toc", Files.get(), false);
    Files->Sort(); // the same order on every file system
    for (Integer I = 0; I < Files->Count(); ++I) {
        auto* Item = static_cast<TXTocItem*>(FItems->Add());
        // The item is added before its file is read because the loader fills it in place; a failed
        // load frees it again.
        if (!LoadTocItemFile(Files->Strings(I), Item))
            Item->Free(); // a damaged file: the others still load
    }
}

void TXFotoEditions::Reload(const String& Folder)
{
    Clear();
    LoadFolder(Folder);
}

void TXFotoEditions::Prepare()
{
    // Both captions are read once, outside the loop; without a language object they stay empty.
    const String CheckCaption = Lg() ? Lg()->GetWord(wEditionCheck) : String();
    const String MoreCaption = Lg() ? Lg()->GetWord(wEditionMore) : String();
    for (Integer I = 0; I < FItems->Count(); ++I) {
        TXTocActionCollection* Actions = FItems->Items(I)->Actions();
        // Index 0 puts the check box ahead of the actions the servers sent; each call inserts
        // another one, so Prepare is meant to run once per load.
        auto* Check = static_cast<TXTocActionItem*>(Actions->Insert(0));
        Check->SetDisplayName(u"check");
        Check->SetControlType(1);
        Check->SetChecked(true);
        Check->Caption()->SetText(0, CheckCaption);
        Actions->SetDefaultCaption(u"info", MoreCaption);
        Actions->SetDefaultCaption(u"read", MoreCaption);
    }
}

String TXFotoEditions::WantedEditions(TXFotoEditionsIniObject* Settings)
{
    TOwnedPtr<TStringList> Names(New<TStringList>());
    Names->SetSorted(true);
    Names->SetDuplicates(dupIgnore);
    TXTocIniCollection* Editions = Settings->Editions();
    for (Integer I = 0; I < Editions->Count(); ++I) {
        TXTocIniItem* Wanted = Editions->Items(I);
        if (!Wanted->Actions()->GetChecked(u"check"))
            continue;
        // The saved entry is matched by its display name, but the name that is sent comes from the
        // loaded item's GetName.
        auto* Offered = static_cast<TXTocItem*>(FItems->FindByName(Wanted->DisplayName()));
        // Unchecking the saved entry itself means the next save no longer asks for an edition that
        // has disappeared.
        if (!Offered) {
            Wanted->Actions()->SetChecked(u"check", false);
            continue;
        }
        const String Name = Offered->GetName();
        if (!Name.empty())
            Names->Add(Name);
    }
    String Text;
    for (Integer I = 0; I < Names->Count(); ++I)
        Text += (I ? u";" : u"") + Names->Strings(I);
    return Text;
}

void MergeEditionSettings(TXTocCollection* Toc, TXTocIniCollection* Settings)
{
    for (Integer I = 0; I < Settings->Count(); ++I) {
        TXTocIniItem* Ini = Settings->Items(I);
        // The loop runs over the saved entries, so table entries without a saved namesake keep
        // their state.
        if (auto* Item = static_cast<TXTocItem*>(Toc->FindByName(Ini->DisplayName())))
            Item->Assign(Ini);
    }
}
