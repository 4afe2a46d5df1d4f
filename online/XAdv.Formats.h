// The registry of ad part formats: a format id (a byte) names the class
// that holds a part's content, the filer class that reads and writes it,
// and (through the content frame factory) the frame that shows it.
// Registered at the unit's start: 1 the simple image map, 2 the image map.
//
//     RegisterAdPartFormat<TMyFrame>(7, TMyContent::StaticClass(), TMyFiler::StaticClass());
//     GetAdPartContentClass(7);              // TMyContent
#pragma once
#include "framework/forms/XSpark.VCL.Content.h"
#include <bitset>

using TXAdPartFormats = std::bitset<256>;

// Adds Id to the registered formats; registers the frame with the content
// frame factory; stores the two classes under Id (replacing those of an
// Id registered before); Id becomes showable when the frame shows content.
void RegisterAdPartFormat(Byte Id, TClass ContentClass, TClass FilerClass, const TXContentFrameEntry& Frame,
    bool Showable);
template<class TFrame>
void RegisterAdPartFormat(Byte Id, TClass ContentClass, TClass FilerClass)
{
    RegisterAdPartFormat(Id, ContentClass, FilerClass,
        TXContentFrameEntry { TFrame::StaticClass(), &TFrame::CanShow, &TFrame::CreateFrame },
        TFrame::ContentKindFlag());
}

// The registered class, null when Id has none.
TClass GetAdPartContentClass(Byte Id);
TClass GetAdPartFilerClass(Byte Id);
const TXAdPartFormats& RegisteredAdPartFormats();
const TXAdPartFormats& ShowableAdPartFormats();
// Entries of the content class map (one per registered id).
Integer AdPartFormatCount();
