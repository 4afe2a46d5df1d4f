// Ads for the pack-ads tests: the program's built-in ads as the data
// module loads them, and single-colour ads of a client on a billboard.
#pragma once
#include "framework/forms/XSpark.Maps.h"
#include "platform/gdi/Bitmap.h"
#include "online/XAdv.Files.h"
#include "online/XAdv.h"
#include "online/defaults/XAdv.DefaultAds.h"
#include <gtest/gtest.h>

namespace LumenoTesting {

// The program's ads as the data module loads them: the built-in ones.
inline TOwnedPtr<TXAdv> BuiltInAds()
{
    TOwnedPtr<TXAdv> Adv(New<TXAdv>(static_cast<TComponent*>(nullptr)));
    TOwnedPtr<TMemoryStream> Defaults(NewDefaultAdsStream());
    SetVarAdvFilerIdentity(6001, 601);
    EXPECT_TRUE(LoadAdvFile(Defaults.get(), u"/nonexistent/lumeno.adv", Adv->AdvData(), nullptr, nullptr));
    ResetVarAdvFilerIdentity();
    return Adv;
}

// A simple-map ad of Client on Board, one colour, whose click names a
// program.
inline void AddClientAd(TXAdvData* Data, const String& Client, const String& Board = u"Desktop2",
    const String& Name = u"Client ad", TColor Color = clRed)
{
    TXBillboardItem* B = Data->Billboards()->FindBillboard(Board);
    if (!B)
        B = Data->AddBillboard(Board, false);
    TXAdItem* Ad = B->Ads()->Add();
    Ad->SetName(Name);
    Ad->SetClientID(Client);
    Ad->Part()->SetFormat(1);
    Ad->Part()->CreateContent();
    auto* Picture = DynamicCast<TXSimpleMapObject>(Ad->Part()->Content());
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetPixelFormat(pf24bit);
    Bmp->SetSize(24, 8);
    Bmp->FillRect({ 0, 0, 24, 8 }, Color);
    Picture->LoadFromObject(Bmp.get());
    Picture->Hit()->SetHit(xhtExe);
    Picture->Hit()->SetCommand(u"/bin/sh");
    Ad->ChooseParts();
}

} // namespace LumenoTesting
