// Packs made for the tests with our own writer: named pictures whose data
// and thumbnail bytes say which picture they are, and the program and
// data folders pointed at a folder of the test.
#pragma once
#include "framework/core/XSpark.App.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/JpegImage.h"
#include "platform/gdi/PngImage.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "platform/rtl/testing/Testing.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace LumenoTesting {

// A real JPEG of one colour.
inline Testing::Bytes SolidJpeg(Integer W, Integer H, TColor Colour)
{
    TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
    B->SetSize(W, H);
    B->FillRect(Rect(0, 0, W, H), Colour);
    TOwnedPtr<TJPEGImage> J(New<TJPEGImage>());
    J->Assign(B.get());
    TOwnedPtr<TMemoryStream> M(MakeOwned<TMemoryStream>());
    J->SaveToStream(M.get());
    return Testing::StreamBytes(M.get());
}

// The JPEG with the size its frame header claims changed.
inline Testing::Bytes ClaimingSize(Testing::Bytes Jpeg, unsigned W, unsigned H)
{
    for (size_t I = 2; I + 9 < Jpeg.size(); ++I)
        if (Jpeg[I] == 0xFF && (Jpeg[I + 1] == 0xC0 || Jpeg[I + 1] == 0xC2)) {
            Jpeg[I + 5] = Byte(H >> 8);
            Jpeg[I + 6] = Byte(H);
            Jpeg[I + 7] = Byte(W >> 8);
            Jpeg[I + 8] = Byte(W);
            break;
        }
    return Jpeg;
}

// Saves Bitmap as <build tree>/test-pictures/lumeno/Name (a 24-bit PNG)
// for a person to look at.
inline void SaveLumenoPicture(TBitmap* Bitmap, const std::string& Name)
{
    TOwnedPtr<TBitmap> Copy(MakeOwned<TBitmap>());
    Copy->Assign(Bitmap);
    Copy->SetPixelFormat(pf24bit);
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->Assign(Copy.get());
    const std::filesystem::path P = Testing::TestPicturePath("lumeno") / Name;
    std::filesystem::create_directories(P.parent_path());
    Png->SaveToFile(UTF8ToString(P.string()));
}

inline void PutText(TStream* S, const std::string& Text)
{
    S->SetSize(0);
    S->WriteBuffer(Text.data(), Int64(Text.size()));
    S->SetPosition(0);
}

inline std::string TextOf(TStream* S)
{
    const Testing::Bytes B = Testing::StreamBytes(S);
    return std::string(B.begin(), B.end());
}

inline TOwnedPtr<TXFotoPack> NewPack()
{
    return TOwnedPtr<TXFotoPack>(New<TXFotoPack>(static_cast<TComponent*>(nullptr)));
}

// A picture's data: a real 8 x 8 JPEG of one colour (grey unless asked)
// that says which picture it is in a comment ("data:<name>"), so the
// wallpaper can show it.
inline std::string FotoData(const std::string& Name, TColor Color = TColor(0x808080))
{
    static std::map<TColor, std::string> Bases;
    std::string& Base = Bases[Color];
    if (Base.empty()) {
        const Testing::Bytes Data = SolidJpeg(8, 8, Color);
        Base.assign(Data.begin(), Data.end());
    }
    const std::string Text = "data:" + Name;
    const size_t Length = Text.size() + 2;
    return Base.substr(0, 2) + "\xFF\xFE" + char(Length >> 8) + char(Length & 0xFF) + Text + Base.substr(2);
}

struct TPackPlan {
    std::string Title = "Pack";
    std::vector<std::string> Fotos;
    TXFotoPackType Type = fpFoto;
    TDateTime PackDate = 0;
    std::string ID;
    Word LType = 0;
    // The pictures' colours, one a picture; grey where none is given.
    std::vector<TColor> Colors;

    TPackPlan& WithType(TXFotoPackType Value)
    {
        Type = Value;
        return *this;
    }
    TPackPlan& Dated(TDateTime Value)
    {
        PackDate = Value;
        return *this;
    }
    TPackPlan& WithID(std::string Value)
    {
        ID = std::move(Value);
        return *this;
    }
    TPackPlan& Refused()
    {
        LType = 1;
        return *this;
    }
    TPackPlan& Colored(std::vector<TColor> Value)
    {
        Colors = std::move(Value);
        return *this;
    }
};

inline TPackPlan Plan(std::string Title, std::vector<std::string> Fotos = {})
{
    TPackPlan Result;
    Result.Title = std::move(Title);
    Result.Fotos = std::move(Fotos);
    return Result;
}

// A pack of the plan: picture I has data FotoData(<name>), thumbnail
// "thn:<name>", display colour I in slot 0, and an information object
// with license texts "license-<n>" for languages 9, 7 and 12.
inline TOwnedPtr<TXFotoPack> MakePack(const TPackPlan& Plan)
{
    TOwnedPtr<TXFotoPack> Pack = NewPack();
    Pack->L()->SetLType(Plan.LType);
    TXFotoPackHeader* H = Pack->Header();
    H->SetFotoPackType(Plan.Type);
    H->SetPackDate(Plan.PackDate);
    H->SetID(S(Plan.ID));
    H->Title()->SetText(9, S(Plan.Title));
    H->Thn()->SetDataClass(u"TPngImage");
    PutText(H->Thn()->DataStream(), "pack-thumbnail");
    H->SetFotoCount(Integer(Plan.Fotos.size()));
    Pack->Display()->SetSponsor(fpsFotoPack);
    Pack->Display()->Colors()->SetColorByIndex(0, 0x123456);
    Pack->Info()->SetCodeData(u"code");
    for (size_t I = 0; I < Plan.Fotos.size(); ++I) {
        const std::string& Name = Plan.Fotos[I];
        H->FotoNames()->Add(S(Name));
        TXFotoItem* Foto = Pack->Fotos()->Add();
        Foto->SetName(S(Name));
        Foto->ImageData()->SetDataClass(u"TJPEGImage");
        PutText(Foto->ImageData()->DataStream(),
            I < Plan.Colors.size() ? FotoData(Name, Plan.Colors[I]) : FotoData(Name));
        Foto->Thn()->SetDataClass(u"TJPEGImage");
        PutText(Foto->Thn()->DataStream(), "thn:" + Name);
        Foto->CreateDisplay();
        Foto->Display()->Colors()->SetColorByIndex(0, TColor(I));
        Foto->Display()->Copyright()->SetText(9, S("(c) " + Name));
        Foto->SetUseInfo(true);
        Foto->CreateInfo();
        Foto->Info()->Author()->SetText(9, u"Ann");
        for (Cardinal Lg : { 9u, 7u, 12u })
            Foto->Info()->License()->SetText(Lg, S("license-" + std::to_string(Lg)));
        Foto->SetUseLumeno(true);
        Foto->CreateLumeno();
        Foto->Lumeno()->SetAdvEmpty(true);
    }
    return Pack;
}

inline void WritePack(const std::filesystem::path& File, const TPackPlan& Plan)
{
    std::filesystem::create_directories(File.parent_path());
    TOwnedPtr<TXFotoPack> Pack = MakePack(Plan);
    ASSERT_TRUE(SaveFotoPackFile(S(File.string()), Pack.get())) << GetXErrorCode();
}

// The real gsettings with its keyfile backend in a folder of the test
// (Home), for as long as this lives.
class TKeyfileGSettings {
public:
    // True when gsettings runs and knows Schema, and Key in it when one is
    // named: a test skips without them.
    bool Knows(const std::string& Schema, const std::string& Key = {}) const
    {
        const Testing::TToolResult R = Key.empty() ? Testing::RunTool({ "gsettings", "list-schemas" })
                                                   : Testing::RunTool({ "gsettings", "list-keys", Schema });
        return R.ExitCode == 0 && R.Output.find((Key.empty() ? Schema : Key) + "\n") != std::string::npos;
    }
    const Testing::TTempFolder& Home() const { return FHome; }

private:
    Testing::TTempFolder FHome { "lumeno-gsettings" };
    Testing::TScopedEnv FBackend { "GSETTINGS_BACKEND", std::string("keyfile") };
    Testing::TScopedEnv FConfig { "XDG_CONFIG_HOME", FHome.Path().string() };
};

// Points "<exe>" and "<data>" at folders of the test; puts the old ones
// back when it goes.
class TScopedAppFolders {
public:
    TScopedAppFolders(const String& Program, const String& Data)
        : FProgram(QVApp()->ProgramFolder())
        , FData(QVApp()->DataFolder())
    {
        QVApp()->SetProgramFolder(Program);
        QVApp()->SetDataFolder(Data);
    }
    ~TScopedAppFolders()
    {
        QVApp()->SetProgramFolder(FProgram);
        QVApp()->SetDataFolder(FData);
    }
    TScopedAppFolders(const TScopedAppFolders&) = delete;
    TScopedAppFolders& operator=(const TScopedAppFolders&) = delete;

private:
    String FProgram;
    String FData;
};

} // namespace LumenoTesting
