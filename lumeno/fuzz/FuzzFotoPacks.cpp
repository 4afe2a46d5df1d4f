/*
 * Fuzzes the foto pack filers: the first byte of each input chooses either a whole-pack read at
 * one of seven parts or a single-picture read with one of two filers, and the remaining bytes are
 * the file. FuzzSeeds saves a generated three-picture pack once and puts several choice bytes
 * before it, so every seed starts from a saved pack.
 */
#include "platform/rtl/testing/FuzzTarget.h"
#include "platform/rtl/StrUtils.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"

namespace {

// The parts a pack is read with, and the two single-picture reads.
constexpr Integer Parts[] = { 0, 1, 2, 3, 4, 5, 10 };

// A pack with Fotos pictures whose display, info and Lumeno entries and ads are filled, so the
// saved seed carries them for the filers to read.
TOwnedPtr<TXFotoPack> SeedPack(Integer Fotos)
{
    TOwnedPtr<TXFotoPack> Pack(New<TXFotoPack>(static_cast<TComponent*>(nullptr)));
    Pack->Header()->Title()->SetText(9, u"Sea");
    Pack->Header()->Thn()->DataStream()->WriteBuffer("thn", 3);
    Pack->Display()->SetSponsor(fpsFotoPack);
    // Ads in every kind of entry that carries them.
    for (TXAdvData* Ads : { Pack->Display()->AdvData(), Pack->Info()->AdvData(), Pack->Lumeno()->AdvData() })
        Ads->AddBillboard(u"Float", false)->Ads()->Add()->SetName(u"pack");
    for (Integer I = 0; I < Fotos; ++I) {
        const String Name = u"Foto" + IntToStr(I);
        Pack->Header()->FotoNames()->Add(Name);
        TXFotoItem* Foto = Pack->Fotos()->Add();
        Foto->SetName(Name);
        Foto->ImageData()->DataStream()->WriteBuffer("data", 4);
        Foto->Thn()->DataStream()->WriteBuffer("thn", 3);
        Foto->CreateDisplay();
        Foto->Display()->Copyright()->SetText(9, u"(c)");
        Foto->SetUseInfo(true);
        Foto->CreateInfo();
        Foto->Info()->License()->SetText(9, u"license");
        Foto->Info()->License()->SetText(7, u"Lizenz");
        // Even pictures use Lumeno and odd ones do not, so the saved pack has both; the check
        // below skips pictures without a Lumeno entry.
        Foto->SetUseLumeno(I % 2 == 0);
        Foto->CreateLumeno();
        Foto->Info()->AdvData()->AddBillboard(u"InfoFloat", false)->Ads()->Add()->SetName(Name);
        if (Foto->Lumeno())
            Foto->Lumeno()->AdvData()->AddBillboard(u"Float", false)->Ads()->Add()->SetName(Name);
    }
    return Pack;
}

} // namespace

// The first byte picks the read: a part of the whole pack (0 to 6) or one
// picture (7 and up: the picture index is the byte's rest); the rest is
// the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0)
        return 0;
    // Size is at least 1 here, so skipping the choice byte leaves a stream of zero or more bytes.
    TOwnedPtr<TBytesStream> Stream(FuzzStream(Data + 1, Size - 1));
    const Byte Pick = Data[0];
    if (Pick < 7) {
        TOwnedPtr<TXFotoPack> Pack(New<TXFotoPack>(static_cast<TComponent*>(nullptr)));
        FilerLoadFromStream(Stream.get(), TXFotoPackFiler::StaticClass(), Pack.get(), false, nullptr, {}, Parts[Pick]);
        return 0;
    }
    TOwnedPtr<TXtmpFotoCollection> Fotos(New<TXtmpFotoCollection>(static_cast<TPersistent*>(nullptr)));
    // Odd bytes read with the image filer and even ones with the display image filer. The last
    // argument is (Pick - 7) / 2 % 4, so byte 10 reads with the display filer at 1 and byte 7 with
    // the image filer at 0.
    const TClass Filer = Pick % 2 ? TXFotoPackImageFiler::StaticClass() : TXFotoPackDisplayImageFiler::StaticClass();
    FilerLoadFromStream(Stream.get(), Filer, Fotos.get(), false, nullptr, {}, (Pick - 7) / 2 % 4);
    return 0;
}

void FuzzSeeds(TFuzzSeeds& Seeds)
{
    TOwnedPtr<TXFotoPack> Pack = SeedPack(3);
    TOwnedPtr<TMemoryStream> Out(MakeOwned<TMemoryStream>());
    FilerSaveToStream(Out.get(), TXFotoPackFiler::StaticClass(), Pack.get(), false, nullptr, {}, 0);
    for (Byte Pick : { 0, 1, 2, 3, 7, 8, 10 }) {
        TOwnedPtr<TMemoryStream> Seed(MakeOwned<TMemoryStream>());
        Seed->WriteBuffer(&Pick, 1);
        Seed->CopyFrom(Out.get(), 0);
        Seeds.Add("pack-" + std::to_string(Pick), Seed.get());
    }
}
