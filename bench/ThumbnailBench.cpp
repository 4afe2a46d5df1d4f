// The thumbnail box's hot path, beside what a user would do with plain
// tools, ratios printed:
// - scrolling a box of 500 thumbnails of 12-megapixel JPEG pictures by a
//   page (the pictures that come into view are decoded at a reduced size,
//   resampled and painted), beside libvips in this process making the
//   thumbnails of the same number of pictures (vips_thumbnail: decoded at
//   a reduced size and resampled) and cairo painting them on one surface;
// - the peak resident size of a box of 5,000 thumbnails scrolled from top
//   to bottom (printed: it follows the visible area, not the box).
#include "platform/gdi/JpegImage.h"
#include "framework/graphics/XImagePanels.h"
#include "platform/rtl/Units.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Presenter.h"
#include "bench/BenchSupport.h"
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <vips/vips.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

XBench::TRatios Ratios;

constexpr Integer PhotoWidth = 4000, PhotoHeight = 3000; // 12 megapixels
constexpr Integer Photos = 500;
constexpr Integer BoxWidth = 820, BoxHeight = 620;

// A smooth 12-megapixel photograph stand-in: gradients, a disc and fine
// stripes, so that the encoder has detail to keep.
TOwnedPtr<TMemoryStream> PhotoJpeg()
{
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetPixelFormat(pf24bit);
    Bmp->SetSize(PhotoWidth, PhotoHeight);
    for (Integer Y = 0; Y < PhotoHeight; ++Y) {
        Byte* Row = Bmp->ScanLine(Y);
        for (Integer X = 0; X < PhotoWidth; ++X) {
            const bool Disc = std::hypot(X - PhotoWidth / 2.0, Y - PhotoHeight / 2.0) < PhotoHeight / 4.0;
            Row[3 * X] = Byte(255 * X / PhotoWidth);
            Row[3 * X + 1] = Byte((255 * Y / PhotoHeight) ^ ((X / 7) & 8));
            Row[3 * X + 2] = Disc ? 220 : 40;
        }
    }
    TOwnedPtr<TJPEGImage> Jpeg(MakeOwned<TJPEGImage>());
    Jpeg->SetCompressionQuality(85);
    Jpeg->Assign(Bmp.get());
    TOwnedPtr<TMemoryStream> Stream(MakeOwned<TMemoryStream>());
    Jpeg->SaveToStream(Stream.get());
    return Stream;
}

// A form with a scroll box of thumbnails of the pictures.
struct TBox {
    TForm* Form = nullptr;
    TScrollBox* Host = nullptr;
    TXIThnPanels* Gear = nullptr;
    TXGroupPanel* Group = nullptr;

    explicit TBox(TXImageCollection* Pictures)
    {
        Form = New<TForm>(nullptr);
        Form->SetBounds(0, 0, BoxWidth, BoxHeight);
        Host = New<TScrollBox>(Form);
        Host->SetAlign(alClient);
        Host->SetParent(Form);
        Gear = New<TXIThnPanels>(Form);
        Gear->SetHost(Host);
        Gear->SetTitleType(tiIndex);
        Gear->SetThumbnailSize(128, 96, 4);
        TXIPanelList* List = Gear->AddGroup();
        List->AddCollectionPanels(Pictures);
        Group = List->MakeGroupPanel();
        // The platform's scroll box moves only children that are not aligned.
        Group->SetAlign(alNone);
        Group->SetWidth(Host->ClientWidth());
        Form->Show();
        Application->ProcessMessages();
    }
    ~TBox() { Form->Free(); }
    Integer Page() const { return Host->ClientHeight(); }
    void ScrollTo(Integer Y)
    {
        Host->VertScrollBar()->SetPosition(Y);
        Application->ProcessMessages();
    }
};

TXImageCollection* NewCollection()
{
    return New<TXImageCollection>(static_cast<TPersistent*>(nullptr));
}

struct TPhotos {
    fs::path Folder;
    fs::path File;
    TOwnedPtr<TXImageCollection> Items;
};
TPhotos* Shared = nullptr;

// libvips making the thumbnails of Count pictures in this process, each
// painted by cairo into a grid of the box's size.
double VipsAndCairo(Integer Count)
{
    return XBench::Timed([&] {
        cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, BoxWidth, BoxHeight);
        cairo_t* Cr = cairo_create(Surface);
        for (Integer I = 0; I < Count; ++I) {
            const fs::path Jpeg = Shared->Folder / ("p" + std::to_string(I) + ".jpg");
            VipsImage* Thumb = nullptr;
            if (vips_thumbnail(Jpeg.c_str(), &Thumb, 128, "height", 96, nullptr) != 0) {
                std::fprintf(stderr, "vips_thumbnail failed: %s\n", vips_error_buffer());
                vips_error_clear();
                continue;
            }
            size_t Size = 0;
            auto* Pixels = static_cast<unsigned char*>(vips_image_write_to_memory(Thumb, &Size));
            const int W = vips_image_get_width(Thumb), H = vips_image_get_height(Thumb);
            const int Bands = vips_image_get_bands(Thumb);
            cairo_surface_t* Image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
            unsigned char* Out = cairo_image_surface_get_data(Image);
            const int Stride = cairo_image_surface_get_stride(Image);
            for (int Y = 0; Y < H; ++Y)
                for (int X = 0; X < W; ++X) {
                    const unsigned char* P = Pixels + (size_t(Y) * size_t(W) + size_t(X)) * size_t(Bands);
                    auto* Q = reinterpret_cast<uint32_t*>(Out + Y * Stride) + X;
                    *Q = Bands >= 3 ? (uint32_t(P[0]) << 16 | uint32_t(P[1]) << 8 | P[2]) : uint32_t(P[0]) * 0x010101u;
                }
            cairo_surface_mark_dirty(Image);
            cairo_set_source_surface(Cr, Image, double((I % 6) * 136), double((I / 6) * 104));
            cairo_paint(Cr);
            cairo_surface_destroy(Image);
            g_free(Pixels);
            g_object_unref(Thumb);
        }
        cairo_destroy(Cr);
        cairo_surface_destroy(Surface);
    });
}

void BM_ScrollThumbnailsByAPage(benchmark::State& State)
{
    TBox Box(Shared->Items.get());
    Integer Page = 1;
    // In turns, ours first in the first round: a round whose reference goes
    // first makes as many thumbnails as our page before showed.
    XBench::TRounds Turns;
    Integer Shown = 0;
    for (auto _ : State) {
        double Theirs = 0;
        const XBench::TTimes Ours = Turns.Run(
            Ratios, "page of 12-MP thumbnails / libvips thumbnails + cairo",
            [&] {
                const Int64 Before = Box.Gear->Thumbnails()->Drawn();
                Box.ScrollTo(Page * Box.Page());
                Shown = Integer(Box.Gear->Thumbnails()->Drawn() - Before);
            },
            [&] { Theirs = VipsAndCairo(std::max(Shown, 1)); });
        State.SetIterationTime(Ours.Wall);
        State.counters["shown"] = Shown;
        State.counters["ours ms"] = Ours.Wall * 1000;
        State.counters["vips+cairo ms"] = Theirs * 1000;
        // Further down each time: every page brings pictures not seen yet.
        Page = Page % 8 + 1;
        if (Page == 1) {
            Box.Gear->Thumbnails()->Clear();
            Box.ScrollTo(0);
        }
    }
}

void BM_PeakResidentOfFiveThousandThumbnails(benchmark::State& State)
{
    for (auto _ : State) {
        TOwnedPtr<TXImageCollection> Small(NewCollection());
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        Bmp->SetPixelFormat(pf24bit);
        Bmp->SetSize(160, 120);
        for (Integer Y = 0; Y < 120; ++Y)
            for (Integer X = 0; X < 160; ++X)
                Bmp->ScanLine(Y)[3 * X] = Byte(X + Y);
        TOwnedPtr<TJPEGImage> Jpeg(MakeOwned<TJPEGImage>());
        Jpeg->Assign(Bmp.get());
        for (Integer I = 0; I < 5000; ++I)
            Small->Add()->ImageData()->LoadFromObject(Jpeg.get());
        const long Start = Testing::ResidentKiB();
        Testing::ResetPeakResident();
        const double Seconds = XBench::Timed([&] {
            TBox Box(Small.get());
            const Integer Height = Box.Group->Height();
            for (Integer Y = 0; Y < Height; Y += Box.Page())
                Box.ScrollTo(Y);
            State.counters["box height px"] = Height;
        });
        State.SetIterationTime(Seconds);
        State.counters["peak KiB over start"] = double(Testing::PeakResidentKiB() - Start);
        std::printf("5,000 thumbnails: peak resident %ld KiB, %ld KiB above the start (the pictures held before)\n",
            Testing::PeakResidentKiB(), Testing::PeakResidentKiB() - Start);
    }
}

}

BENCHMARK(BM_ScrollThumbnailsByAPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8)->Repetitions(2);
BENCHMARK(BM_PeakResidentOfFiveThousandThumbnails)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]) != 0)
        return 1;
    // Every round makes its thumbnails anew, as ours does for pictures it
    // has not shown: no operation is answered from vips' cache.
    vips_cache_set_max(0);
    benchmark::Initialize(&argc, argv);
    InitializeUnits();
    {
        Testing::TTempFolder Folder("thumbnail-bench");
        TPhotos Photos;
        Photos.Folder = Folder.Path();
        TOwnedPtr<TMemoryStream> Photo = PhotoJpeg();
        Photos.Items.reset(NewCollection());
        const Testing::Bytes Bytes(static_cast<const Byte*>(Photo->Memory()),
            static_cast<const Byte*>(Photo->Memory()) + Photo->Size());
        for (Integer I = 0; I < 64; ++I)
            Testing::WriteFileBytes(Photos.Folder / ("p" + std::to_string(I) + ".jpg"), Bytes);
        for (Integer I = 0; I < ::Photos; ++I) {
            Photo->SetPosition(0);
            Photos.Items->Add()->ImageData()->LoadFromStream(u"TJPEGImage", Photo.get());
        }
        std::printf("%d pictures of %d x %d, %lld bytes each\n", ::Photos, PhotoWidth, PhotoHeight,
            static_cast<long long>(Photo->Size()));
        Shared = &Photos;
        THeadlessPresenter Screen;
        benchmark::RunSpecifiedBenchmarks();
        Shared = nullptr;
    }
    benchmark::Shutdown();
    Ratios.Print();
    FinalizeUnits();
    return 0;
}
