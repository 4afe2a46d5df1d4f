// The stored pages the programs ship with, built into the library from
// calendar_pages/templates (one text-form file per layout, named as the
// layout).
#pragma once
#include "platform/rtl/LifeWatch.h"
#include "platform/rtl/Types.h"
#include "platform/win/Messages.h"
#include <functional>
#include <span>

class TXTemplateItem;
class TXTemplatesBox;

struct TXDesignTemplate {
    const char* Name;
    const unsigned char* Data;
    size_t Size;
};

std::span<const TXDesignTemplate> DesignTemplates();
// The text of the layout Name (compared exactly); empty when there is none.
String DesignTemplateText(StringView Name);
// Whether Name is a wallpaper layout's: a number, alone or followed by
// "_s" or "_q_j".
bool IsWallpaperLayoutName(const char* Name);
// Box holds the shipped templates Wanted takes, one template item per
// page, named after it.
void LoadDesignTemplates(TXTemplatesBox* Box, const std::function<bool(const char* Name)>& Wanted);
// The resolution template pictures are drawn at: an A4 page about 140
// pixels high.
constexpr Integer TemplateThumbnailDPI = 12;
// Gives Item its picture, drawn from its page with the month of today: a
// page measured in lengths at TemplateThumbnailDPI, a page measured in
// pixels at its own size; either down-scaled to fit MaxWidth x MaxHeight
// (best fit). A page that does not read or draw leaves the picture empty.
void DrawTemplateThumbnail(TXTemplateItem* Item, Integer MaxWidth, Integer MaxHeight);

// DrawTemplateThumbnail for every item of a box without a picture (the
// pictures are drawn when a dialog first shows them, once), from the
// message loop in parts, each of at most PartMs, behind input and
// painting: a dialog that shows the layouts opens at once and its panels
// take their pictures as they come (drawn in one piece, four dozen
// layouts held the loop for a quarter of a second). Done tells which
// items got their pictures in a part; it may free this drawer.
//
//     FPictures.Start(Templates, 124, 93, [this](Integer From, Integer To) {
//         for (Integer I = From; I < To; ++I) ...;   // repaint their panels
//     });
//
// The box must outlive the drawing, or Stop come first; freed, the drawer
// stops.
class TXTemplateThumbnailsInParts {
public:
    using TDone = std::function<void(Integer From, Integer To)>;
    static constexpr UInt64 PartMs = 40;

    TXTemplateThumbnailsInParts() = default;
    ~TXTemplateThumbnailsInParts();
    TXTemplateThumbnailsInParts(const TXTemplateThumbnailsInParts&) = delete;
    TXTemplateThumbnailsInParts& operator=(const TXTemplateThumbnailsInParts&) = delete;

    // From the next turn of the loop, every item of Box without a picture
    // (a drawing under way is given up first).
    void Start(TXTemplatesBox* Box, Integer MaxWidth, Integer MaxHeight, TDone Done);
    void Stop();
    bool Drawing() const { return FBox != nullptr; }

private:
    // Draws until PartMs passed or every item was seen, then tells.
    void DrawPart();
    // The next part posted; false without a window to post to.
    bool Post();

    TXTemplatesBox* FBox = nullptr;
    Integer FMaxWidth = 0;
    Integer FMaxHeight = 0;
    Integer FNext = 0;
    TDone FDone;
    HWND FWindow = nullptr;
    bool FPosted = false;
    TLifeMark FLife;
};
