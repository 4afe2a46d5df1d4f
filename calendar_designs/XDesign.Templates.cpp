/*
 * Looks templates up in the built-in DesignTemplates() table, where each entry pairs a name with a
 * block of raw bytes. A template can be fetched by exact name as UTF-8 text, recognised as a
 * wallpaper layout by its name's pattern, or copied into a templates box as one item per wanted
 * entry.
 */
#include "calendar_designs/XDesign.Templates.h"
#include "graphics/XMedia.Images.h"
#include "rtl/Types.h"
#include <cstring>

String DesignTemplateText(StringView Name)
{
    for (const TXDesignTemplate& T : DesignTemplates())
        if (S(T.Name) == Name)
            return UTF8ToString(std::string_view(reinterpret_cast<const char*>(T.Data), T.Size));
    return {};
}

bool IsWallpaperLayoutName(const char* Name)
{
    // A leading digit is required, so an empty name or "_s" fails; after the digits, "12", "12_s"
    // and "12_q_j" pass while "12_x" fails.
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
        // The stream is emptied first so the item holds exactly T.Size bytes, then rewound so
        // readers start at the first byte.
        Data->SetSize(0);
        Data->WriteBuffer(T.Data, Int64(T.Size));
        Data->SetPosition(0);
    }
}
