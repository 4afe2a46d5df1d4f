// A look-up of a list of pack headers by one of their names (the file
// name, or the name the pack was found under): made once for the list as
// it is, it answers as a search from the start would, in logarithmic time.
// A catalogue of 100,000 packs is asked once per pack by a settings
// dialog, so a linear search made the dialog quadratic; the scan thread
// makes the catalogue's look-ups beside its list, off the message loop.
//
//     TXFotoPackHeadersIndex Files;
//     Files.Make(List, &TXFotoPackHeader::FileName);
//     Integer At = Files.Find(List, &TXFotoPackHeader::FileName, Name); // -1: none
#pragma once
#include "lumeno/packs/XFoto.Pack.h"
#include <cstddef>
#include <utility>
#include <vector>

class TXFotoPackHeadersIndex {
public:
    using TName = String TXFotoPackHeader::*;

    // For List as it is now; any change of the list (its Changes) makes
    // the index stale, and only a new Make mends it.
    void Make(const TXFotoPackHeaderList* List, TName Name);
    // The first position whose Name equals Value; -1 when none does.
    Integer Find(const TXFotoPackHeaderList* List, TName Name, const String& Value) const;

private:
    // The names' hashes beside their positions, sorted: equal hashes
    // together, the first position first. The names themselves stay in
    // the headers: copies kept some 30 megabytes for 100,000 packs, and a
    // node a pack (a hash set) took 0.1 s to make for them.
    std::vector<std::pair<size_t, Integer>> FKeys;
};
