// Pictures for the small dialogs' tests: the demo pack's thumbnails as
// picture items named by their addresses.
#pragma once
#include "lumeno/tests/LumenoTestSupport.h"
#include "framework/graphics/XMedia.Images.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"

namespace LumenoTesting {

// Count pictures of the demo pack (its twelve again and again) into
// Images, named "<pack>!<picture><n>".
inline void AddDemoThumbnails(TXImageCollection* Images, Integer Count)
{
    TOwnedPtr<TXFotoPack> Pack = NewPack();
    ASSERT_TRUE(LoadFotoPackFile(S(X_DEMO_PACK), TXFotoPackFiler::StaticClass(), Pack.get(), fpPartThumbnails));
    TXFotoCollection* Fotos = Pack->Fotos();
    ASSERT_GT(Fotos->Count(), 0);
    for (Integer I = 0; I < Count; ++I) {
        TXImageItem* Item = Images->Add();
        Item->ImageData()->Assign(Fotos->Items(I % Fotos->Count())->Thn());
        Item->SetName(u"<exe>Pictures/Demo.wfp!" + Fotos->Items(I % Fotos->Count())->GetName() + IntToStr(I));
    }
}

}
