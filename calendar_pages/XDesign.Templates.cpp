#include "calendar_pages/XDesign.Templates.h"
#include "calendar_pages/XDesign.Defaults.h"
#include "calendar_pages/XDesign.Page.h"
#include "calendar_pages/XDesign.Stored.h"
#include "framework/core/XCore.ComponentText.h"
#include "framework/core/XCore.Errors.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/PngImage.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XMedia.Resample.h"
#include "framework/graphics/XMedia.Types.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Types.h"
#include "platform/win/Time.h"
#include "platform/win/WinApi.h"
#include <cstring>
#include <utility>

String DesignTemplateText(StringView Name)
{
    for (const TXDesignTemplate& T : DesignTemplates())
        if (S(T.Name) == Name)
            return UTF8ToString(std::string_view(reinterpret_cast<const char*>(T.Data), T.Size));
    return {};
}

bool IsWallpaperLayoutName(const char* Name)
{
    if (!*Name || *Name < '0' || *Name > '9')
        return false;
    while (*Name >= '0' && *Name <= '9')
        ++Name;
    return !*Name || std::strcmp(Name, "_s") == 0 || std::strcmp(Name, "_q_j") == 0;
}

void LoadDesignTemplates(TXTemplatesBox* Box, const std::function<bool(const char* Name)>& Wanted)
{
    Box->Items()->Clear();
    for (const TXDesignTemplate& T : DesignTemplates()) {
        if (!Wanted(T.Name))
            continue;
        TXTemplateItem* Item = Box->Items()->Add();
        Item->SetName(UTF8ToString(T.Name));
        TStream* Data = Item->TemplateData()->DataStream();
        Data->SetSize(0);
        Data->WriteBuffer(T.Data, Int64(T.Size));
        Data->SetPosition(0);
    }
}

namespace {

// Item's page with the month of today, drawn as its picture.
bool DrawPage(TXTemplateItem* Item, Integer MaxWidth, Integer MaxHeight)
{
    TOwnedPtr<TXPageObject> Page(New<TXPageObject>());
    TOwnedPtr<TXStoredPage> Stored(New<TXStoredPage>(static_cast<TComponent*>(nullptr)));
    if (!Stored->LoadInto(ReadStreamText(Item->TemplateData()->DataStream()), Page.get(), false))
        return false;
    Word Year = 0, Month = 0, Day = 0;
    DecodeDate(Now(), Year, Month, Day);
    Page->DefaultList()->SetDate(1, Month, Year);
    // A page in pixels has no resolution to draw it smaller at: laid out
    // smaller it would not look as on a monitor. It is drawn at its own
    // size (the page's picture cap bounds that) and resampled.
    const Integer At = Page->Units() == muPixels ? 0 : TemplateThumbnailDPI;
    TOwnedPtr<TBitmap> Bitmap(MakeOwned<TBitmap>());
    if (!Page->RenderToBitmap(Bitmap.get(), At, At))
        return false;
    Integer W = 0, H = 0;
    CalcDownScaledBestFitSize(W, H, Bitmap->Width(), Bitmap->Height(), MaxWidth, MaxHeight);
    if (W <= 0 || H <= 0)
        return false;
    if (W != Bitmap->Width() || H != Bitmap->Height()) {
        TOwnedPtr<TBitmap> Small(MakeOwned<TBitmap>());
        ResampleBitmap(Bitmap.get(), Small.get(), W, H);
        Bitmap = std::move(Small);
        Bitmap->SetPixelFormat(pf24bit);
    }
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->Assign(Bitmap.get());
    return Item->ImageData()->LoadFromObject(Png.get());
}

}

void DrawTemplateThumbnail(TXTemplateItem* Item, Integer MaxWidth, Integer MaxHeight)
{
    XGuarded(xecUnspecified, false, [&] { return DrawPage(Item, MaxWidth, MaxHeight); });
    ClearXError();
}

// ---- in parts from the loop ----

namespace {

constexpr UINT WM_XTEMPLATEPICTURES = WM_APP + 1;

}

TXTemplateThumbnailsInParts::~TXTemplateThumbnailsInParts()
{
    if (FWindow)
        DestroyWindow(FWindow);
}

void TXTemplateThumbnailsInParts::Start(TXTemplatesBox* Box, Integer MaxWidth, Integer MaxHeight, TDone Done)
{
    Stop();
    if (!Box)
        return;
    FBox = Box;
    FMaxWidth = MaxWidth;
    FMaxHeight = MaxHeight;
    FNext = 0;
    FDone = std::move(Done);
    if (Post())
        return;
    // Without a loop to come back from, all of them now.
    TLifeWatch Watch(FLife);
    while (!Watch.Freed() && Drawing())
        DrawPart();
}

void TXTemplateThumbnailsInParts::Stop()
{
    // A part already posted finds nothing to draw, or the next start's.
    FBox = nullptr;
    FDone = nullptr;
}

bool TXTemplateThumbnailsInParts::Post()
{
    if (FPosted)
        return true;
    if (!FWindow)
        FWindow = CreateHiddenWindow([this](HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) -> LRESULT {
            if (Msg != WM_XTEMPLATEPICTURES)
                return DefWindowProc(W, Msg, WParam, LParam);
            FPosted = false;
            TLifeWatch Watch(FLife);
            DrawPart();
            if (!Watch.Freed() && Drawing())
                Post();
            return 0;
        });
    FPosted = FWindow && PostMessageBehindInput(FWindow, WM_XTEMPLATEPICTURES, 0, 0);
    return FPosted;
}

void TXTemplateThumbnailsInParts::DrawPart()
{
    if (!FBox)
        return;
    // The box may have been filled again meanwhile: each part reads it as
    // it is now, and an item that has its picture is left as it is.
    TXTemplateCollection* Items = FBox->Items();
    const Integer From = FNext;
    const UInt64 Start = TimeSource().TickCount();
    while (FNext < Items->Count()) {
        TXTemplateItem* Item = Items->Items(FNext++);
        if (Item->ImageData()->IsEmpty())
            DrawTemplateThumbnail(Item, FMaxWidth, FMaxHeight);
        if (TimeSource().TickCount() - Start >= PartMs)
            break;
    }
    const Integer To = FNext;
    TDone Done = FDone;
    if (To >= Items->Count())
        Stop();
    // Last: the handler may start again, stop, or free this drawer.
    if (Done)
        Done(From, To);
}
