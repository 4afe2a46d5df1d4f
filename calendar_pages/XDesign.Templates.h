// The stored pages the programs ship with, built into the library from
// calendar_pages/templates (one text-form file per layout, named as the
// layout).
#pragma once
#include "platform/rtl/Types.h"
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
// DrawTemplateThumbnail for every item of Box without a picture: the
// pictures are drawn when a dialog first shows them, once.
void DrawTemplateThumbnails(TXTemplatesBox* Box, Integer MaxWidth, Integer MaxHeight);
