// What the picture generators share: a cairo surface as PNG bytes, and a
// C++ include file of byte arrays with a table of their names, written
// through a temporary file so a failed run leaves no half include behind.
//
//     PictureTable::TTable Table { "TControlPicture", "ControlPictureTable", "ControlPng_", {} };
//     Table.Entries.push_back({ "next", PictureTable::Png(Surface) });
//     return PictureTable::WriteInclude(Argv[1], "ControlPictures", { Table }) ? 0 : 1;
#pragma once
#include "framework/graphics/pictures/CairoPng.h"
#include <cairo.h>
#include <cstdio>
#include <string>
#include <vector>

namespace PictureTable {

using CairoPng::Bytes;
using CairoPng::Png;
using CairoPng::WriteBytes;

struct TEntry {
    std::string Name; // a C identifier
    Bytes Png;
};

// One table of the include: the struct of its rows, the table's name and
// the prefix of its byte arrays.
struct TTable {
    std::string Struct;
    std::string Name;
    std::string Prefix;
    std::vector<TEntry> Entries;
};

inline void WriteTable(FILE* F, const TTable& Table)
{
    for (const TEntry& E : Table.Entries)
        WriteBytes(F, Table.Prefix + E.Name, E.Png);
    std::fprintf(F, "struct %s {\n    const char16_t* Name;\n    const Byte* Png;\n    size_t Size;\n};\n",
        Table.Struct.c_str());
    std::fprintf(F, "inline const %s %s[] = {\n", Table.Struct.c_str(), Table.Name.c_str());
    for (const TEntry& E : Table.Entries) {
        const std::string Array = Table.Prefix + E.Name;
        std::fprintf(F, "    { u\"%s\", %s, sizeof(%s) },\n", E.Name.c_str(), Array.c_str(), Array.c_str());
    }
    std::fprintf(F, "};\n");
}

inline bool WriteInclude(const std::string& Out, const char* Generator, const std::vector<TTable>& Tables)
{
    const std::string Temp = Out + ".tmp";
    FILE* F = std::fopen(Temp.c_str(), "w");
    if (!F)
        return false;
    std::fprintf(F, "// Made by %s at build time; do not edit.\n#pragma once\n", Generator);
    for (const TTable& Table : Tables)
        WriteTable(F, Table);
    return std::fclose(F) == 0 && std::rename(Temp.c_str(), Out.c_str()) == 0;
}

}
