// What the recovery benchmarks share: the camera card they read (a FAT32
// image with 4 KiB clusters holding photo-like JPEGs in DCIM, some of them
// deleted) and the rig that runs work commands on the worker thread as the
// program does, awaiting each end in the main loop.
#pragma once
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/JpegImage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/testing/FatImage.h"
#include "sorvane/work/XDR.Gears.Work.R.h"
#include "platform/win/WinApi.h"
#include <cstdio>
#include <filesystem>
#include <random>

namespace XBench {

// A JPEG of waves and grain (640 x 480 unless told), different for every
// seed; Slope sets the waves' width, Grain the noise's height.
inline Testing::Bytes MakeCardJpeg(unsigned Seed, Integer Width = 640, Integer Height = 480, Integer Slope = 7,
    unsigned Grain = 24)
{
    TOwnedPtr<TBitmap> Pixels(New<TBitmap>());
    Pixels->SetSize(Width, Height);
    std::mt19937 Random(Seed);
    for (Integer Y = 0; Y < Pixels->Height(); ++Y) {
        Byte* Row = Pixels->ScanLine(Y);
        for (Integer X = 0; X < Pixels->BytesPerScanline(); ++X)
            Row[X] = Byte((X * 3 + Y * Integer(Seed % 5 + 1)) / Slope + Random() % Grain);
    }
    TOwnedPtr<TJPEGImage> Jpeg(New<TJPEGImage>());
    Jpeg->Assign(Pixels.get());
    TOwnedPtr<TBytesStream> Out(New<TBytesStream>());
    Jpeg->SaveToStream(Out.get());
    return Testing::Bytes(Out->Bytes().begin(), Out->Bytes().begin() + Out->Size());
}

// Image (in Work) of CardKiB with Pictures JPEGs "DCIM/IMG_nnnn.JPG" of
// PhotoWidth x PhotoHeight, every (Pictures / Deleted)th deleted; answers
// its size in bytes.
inline double MakeCardImage(const std::filesystem::path& Work, const std::filesystem::path& Image, int Pictures,
    int Deleted, int CardKiB, Integer PhotoWidth = 640, Integer PhotoHeight = 480)
{
    Testing::TFatImage Card(Image, 32, CardKiB, 8);
    const auto Folder = Work / "DCIM";
    std::filesystem::create_directories(Folder);
    for (int I = 0; I < Pictures; ++I) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "IMG_%04d.JPG", I);
        Testing::WriteFileBytes(Folder / Name, MakeCardJpeg(unsigned(I + 1), PhotoWidth, PhotoHeight));
    }
    Card.CopyTree({ Folder });
    std::filesystem::remove_all(Folder);
    for (int I = 0; Deleted > 0 && I < Pictures; I += Pictures / Deleted) {
        char Name[40];
        std::snprintf(Name, sizeof Name, "DCIM/IMG_%04d.JPG", I);
        Card.Delete(Name);
    }
    return double(std::filesystem::file_size(Image));
}

// The engine, the worker gear and the end notices, pumped here.
struct TRecoveryRig : TObject {
    TOwnedPtr<XCore::Engine::TXEngine> Engine { New<XCore::Engine::TXEngine>() };
    TOwnedPtr<TXDRFileCollection> Files { New<TXDRFileCollection>(static_cast<TPersistent*>(nullptr)) };
    TOwnedPtr<TXDRWorkerGear> Gear;
    int Ends = 0;
    Integer LastCode = 0;

    TRecoveryRig()
    {
        Gear.reset(New<TXDRWorkerGear>(IPtr<IInterface>(static_cast<IXEngine*>(Engine.get())), u"Worker"));
        Gear->Data()->FoundFiles = Files.get();
        Gear->Data()->Extensions()->Add(u".jpg");
        Gear->Subscribe(TXOperationThreadTerminatedAspect::StaticClass(),
            TXNotificationHandler::Of<&TRecoveryRig::Ended>(this));
    }
    ~TRecoveryRig() override
    {
        // The found files go as the program drops them before its next scan.
        ClearFoundFiles(Gear->Data());
        Gear.reset();
        MSG Msg;
        while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&Msg);
    }
    void Ended(IXNotification* N)
    {
        ++Ends, LastCode = static_cast<TXOperationThreadTerminatedAspect*>(N->GetAspect())->ErrorData.Code;
    }
    void Run(TXDRWorkCommand* Command)
    {
        const int Before = Ends;
        IPtr<IXCommand> Held(Command);
        Gear->PostGearMessage(Held.Get());
        MSG Msg;
        while (Ends == Before && GetMessage(&Msg, nullptr, 0, 0) > 0)
            DispatchMessage(&Msg);
    }
};

}
