/*
 * Reads and writes the text form of a design page through TXStoredPage, whose published Page is a
 * TXStoredPageObject: a page plus an Items collection of object wrappers. Loading fills Items from
 * the text, moves the objects into the page's item list and copies the page into the target.
 * Saving wraps the source's items in Items just long enough to write the text.
 */
#include "calendar_pages/XDesign.Stored.h"
#include "framework/core/XCore.Errors.h"

X_REGISTER_CLASS(TXStoredPageObject)
X_REGISTER_CLASS(TXStoredPage)

X_PUBLISHED(TXStoredPageObject)
{
    X_PROP_READONLY(Items, Items);
}

X_PUBLISHED(TXStoredPage)
{
    X_PROP_READONLY(Page, Page);
}

// ---- TXStoredPageObject ----

void TXStoredPageObject::Init()
{
    inherited::Init();
    FItems.reset(New<TXObjectCollection>(static_cast<TPersistent*>(this)));
}

bool TXStoredPageObject::AssignFrom(TPersistent* Source)
{
    if (!inherited::AssignFrom(Source))
        return false;
    if (auto* Other = DynamicCast<TXStoredPageObject>(Source))
        FItems->Assign(Other->FItems.get());
    return true;
}

void TXStoredPageObject::AssignTo(TPersistent* Dest)
{
    auto* Target = DynamicCast<TXPageObject>(Dest);
    if (!Target)
        return inherited::AssignTo(Dest);
    Target->Assign(this);
    for (Integer I = 0; I < FItems->Count(); ++I) {
        // Each object is taken out of its wrapper; a design item passes to Target through
        // AttachToPage, and any other object is freed along with Obj.
        TOwnedPtr<TPersistent> Obj(static_cast<TXObjectItem*>(FItems->Items(I))->ReleaseObj());
        if (auto* Item = DynamicCast<TXDesignItem>(Obj.get())) {
            Obj.release();
            Item->AttachToPage(Target);
        }
    }
    // Items is empty afterwards, so a second AssignTo moves no items.
    FItems->Clear();
}

// ---- TXStoredPage ----

void TXStoredPage::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FPage.reset(New<TXStoredPageObject>());
}

bool TXStoredPage::LoadInto(StringView Text, TXPageObject* Target, bool Raise)
{
    bool Foreign = false;
    const bool Loaded = XGuarded(xecReadFailed, Raise, [&] {
        FPage->SetDefaults();
        FPage->Items()->Clear();
        LoadComponentFromText(Text, this);
        // An entry whose class the reader could not make is lost content.
        for (Integer I = 0; I < FPage->Items()->Count(); ++I)
            Foreign = Foreign || !static_cast<TXObjectItem*>(FPage->Items()->Items(I))->Obj();
        FPage->Items()->ExtractObjects(FPage->AllItems());
        // Only design items may become items of a page.
        TObjectList* All = FPage->AllItems();
        // Walks backwards, so a deletion does not shift entries still to be checked.
        for (Integer I = All->Count() - 1; I >= 0; --I)
            if (!DynamicCast<TXDesignItem>(All->Items(I))) {
                All->Delete(I);
                Foreign = true;
            }
        Target->Assign(FPage.get());
    });
    // Target has already received the page by now; false only reports the dropped content.
    if (Loaded && Foreign) {
        SetXError(xecReadFailed, 0, u"An item of the stored page is not a design item", Raise);
        return false;
    }
    return Loaded;
}

String TXStoredPage::SaveFrom(TXPageObject* Source)
{
    FPage->Assign(Source);
    TXObjectCollection* Items = FPage->Items();
    Items->Clear();
    TXDesignList* All = FPage->AllItems();
    for (Integer I = 0; I < All->Count(); ++I)
        static_cast<TXObjectItem*>(Items->Add())->SetObj(All->Items(I));
    String Text = ComponentToText(this);
    // The wrappers are removed once the text is written, so Items is empty between calls.
    Items->Clear();
    return Text;
}
