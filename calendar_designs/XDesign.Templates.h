// The stored pages the programs ship with, built into the library from
// calendar_designs/templates (one text-form file per layout, named as the
// layout).
#pragma once
#include "rtl/Types.h"
#include <functional>
#include <span>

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
