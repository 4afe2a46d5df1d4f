// Shared helpers of the design page tests: items made and attached in one
// call, pictures saved for a person to look at.
#pragma once
#include "calendar_pages/XDesign.Page.h"
#include "calendar_pages/XDesign.Pictures.h"
#include "platform/gdi/PngImage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace DesignTesting {

// A new item of class T, set up by Setup before it joins Page (as the
// stored-text reader does).
template<class T, class F>
T* AddItem(TXPageObject* Page, F Setup)
{
    T* Item = New<T>();
    Setup(Item);
    Item->AttachToPage(Page);
    return Item;
}

inline TOwnedPtr<TXPageObject> NewPage(Integer W, Integer H, Integer L = 0, Integer T = 0, Integer R = 0, Integer B = 0)
{
    TOwnedPtr<TXPageObject> Page(New<TXPageObject>());
    Page->SetPageSize(W, H, L, T, R, B);
    Page->GetBgItem()->SetColorProp(100, 0xFFFFFF);
    return Page;
}

// build/test-pictures/designs/<Name>.
inline std::filesystem::path DesignPicturePath(const std::string& Name)
{
    const std::filesystem::path P = Testing::TestPicturePath("designs") / Name;
    std::filesystem::create_directories(P.parent_path());
    return P;
}

// A landscape made by ImageMagick: sky, two hills and a sun.
inline std::filesystem::path GalleryPhoto()
{
    const std::filesystem::path P = DesignPicturePath("input-photo.jpg");
    if (!std::filesystem::exists(P)) {
        // Made aside and renamed: test programs running side by side must
        // never read it half written.
        const std::filesystem::path Part = P.string() + "." + std::to_string(::getpid()) + ".jpg";
        Testing::RunTool({ "convert", "-size", "1600x1000", "gradient:#6fa8dc-#f6e6c8", "-fill", "#3d6b35", "-draw",
            "ellipse 400,1000 700,300 0,360", "-fill", "#5a8f3c", "-draw", "ellipse 1300,1050 800,350 0,360", "-fill",
            "#ffd966", "-draw", "circle 1250,250 1250,330", Part.string() });
        std::filesystem::rename(Part, P);
    }
    return P;
}

inline void SaveDesignPicture(TBitmap* Bitmap, const std::string& Name)
{
    TOwnedPtr<TBitmap> Copy(MakeOwned<TBitmap>());
    Copy->Assign(Bitmap);
    Copy->SetPixelFormat(pf24bit);
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->Assign(Copy.get());
    Png->SaveToFile(S(DesignPicturePath(Name).string()));
}

// The page rendered on screen after a full layout pass.
inline TOwnedPtr<TBitmap> Render(TXPageObject* Page)
{
    TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
    EXPECT_TRUE(Page->RenderPage(B.get(), true));
    return B;
}

inline TOwnedPtr<TXAreaCollection> NewAreas()
{
    return TOwnedPtr<TXAreaCollection>(
        New<TXAreaCollection>(static_cast<TPersistent*>(nullptr), TXHitAreaItem::StaticClass()));
}

// The process clock at noon of a fixed day while the object lives; the
// design items take today from it.
class TClockAt {
public:
    explicit TClockAt(TDateTime Day)
    {
        NowValue() = Day + 0.5;
        FPrevious = SetNowFunction([] { return NowValue(); });
    }
    // The clock before (the window layer's time source, when installed):
    // later tests of the process keep their manual clocks.
    ~TClockAt() { SetNowFunction(FPrevious); }
    TClockAt(const TClockAt&) = delete;
    TClockAt& operator=(const TClockAt&) = delete;

private:
    static TDateTime& NowValue()
    {
        static TDateTime Value = 0;
        return Value;
    }
    TNowFunction FPrevious = nullptr;
};

// A one-colour picture of W x H, stored as a PNG.
inline void FillPicture(TXImageObject* Image, Integer W, Integer H, TColor Color)
{
    TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
    B->SetSize(W, H);
    B->Fill(Color);
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->Assign(B.get());
    ASSERT_TRUE(Image->LoadFromObject(Png.get()));
}

// The colour without its fourth byte.
inline TColor At(TBitmap* B, Integer X, Integer Y)
{
    return B->Pixel(X, Y) & 0xFFFFFF;
}

// Pixels of B (over the smaller size) whose channels differ by more than 8
// from A's pixel and from each of its neighbours, as a share of all: a
// page printed to PDF and drawn back by poppler comes up to a pixel off
// and smoothed.
inline double PrintedPixelsDiffering(TBitmap* A, TBitmap* B)
{
    const Integer W = std::min(A->Width(), B->Width()), H = std::min(A->Height(), B->Height());
    auto Close = [](TColor P, TColor Q) {
        for (Integer Shift : { 0, 8, 16 })
            if (std::abs(Integer((P >> Shift) & 0xFF) - Integer((Q >> Shift) & 0xFF)) > 8)
                return false;
        return true;
    };
    Integer Count = 0;
    for (Integer Y = 0; Y < H; ++Y)
        for (Integer X = 0; X < W; ++X) {
            bool Found = false;
            for (Integer DY = -1; DY <= 1 && !Found; ++DY)
                for (Integer DX = -1; DX <= 1 && !Found; ++DX) {
                    const Integer AX = X + DX, AY = Y + DY;
                    Found = AX >= 0 && AY >= 0 && AX < W && AY < H && Close(At(A, AX, AY), At(B, X, Y));
                }
            Count += !Found;
        }
    return double(Count) / double(std::max<Integer>(W * H, 1));
}

}
