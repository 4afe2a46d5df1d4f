// The clipboard of the rich-edit windows: copy, cut, paste and the
// question whether a copy stays when its window goes.
#include "platform/richedit/RichEditWindow.h"
#include "platform/richedit/RichPicture.h"
#include "platform/richedit/RichStreams.h"
#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"
#include "platform/rtl/CodePages.h"
#include "platform/win/Clipboard.h"
#include "platform/win/WinApi.h"
#include <algorithm>
#include <array>

namespace {

UINT RtfFormat()
{
    static const UINT Format = RegisterClipboardFormat(u"Rich Text Format");
    return Format;
}

// Text for other programs: lines end in LF, objects are left out.
std::string ClipboardText(StringView Text)
{
    String Out;
    Out.reserve(Text.size());
    for (Char C : Text)
        if (C == ParagraphMark)
            Out += u'\n';
        else if (C != ObjectMark)
            Out += C;
    return ToCodePage(Out, 65001).Bytes;
}

// What the clipboard's bytes in Format hold, as a document; false when
// they hold nothing the engine can show.
bool ReadClipboardDocument(UINT Format, const std::string& Data, const TRichCharFormat& TextFormat, TRichDocument& Doc)
{
    if (Format == CF_BITMAP) {
        TRichObject Object;
        Object.Picture.Format = rpfPng;
        Object.Picture.Data = Data;
        if (!ReadPictureSize(Object.Picture))
            return false;
        Doc.Append(StringView(&ObjectMark, 1), TextFormat, { std::move(Object) });
        return true;
    }
    if (Format == RtfFormat() && ReadRtf(Data, Doc) != rrNotRtf)
        return true;
    Doc.Clear();
    TPlainTextReader Reader(65001);
    String Text;
    Reader.Feed(Data, Text);
    Reader.Finish(Text);
    Doc.Append(Text, TextFormat);
    return true;
}

}

void TRichEditWindow::Copy(bool Cut)
{
    const Integer A = FEditor.SelStart(), B = A + FEditor.SelLength();
    if (A == B)
        return;
    const TRichDocument Part = FEditor.Document().Slice(A, B);
    RawBytes Rtf = WriteRtf(Part);
    if (!OpenClipboard(FHandle))
        return;
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, ClipboardText(Part.Text()));
    SetClipboardData(RtfFormat(), Rtf);
    // A lone picture goes as a picture too.
    if (Part.Length() == 1 && Part.Objects().size() == 1 && Part.Objects()[0].Kind == rokPicture &&
        Part.Objects()[0].Picture.Format == rpfPng)
        SetClipboardData(CF_BITMAP, Part.Objects()[0].Picture.Data);
    CloseClipboard();
    FCopied = std::move(Rtf);
    FCopiedObjects = Integer(Part.Objects().size());
    FCopiedChars = Part.Length();
    if (!Cut)
        return;
    FPendingMsg = WM_CUT;
    if (FEditor.ReplaceSel(StringView()))
        Changed();
}

bool TRichEditWindow::CanPaste(UINT Format) const
{
    const std::array<UINT, 3> Known { RtfFormat(), CF_BITMAP, CF_UNICODETEXT };
    const std::vector<UINT> There = ClipboardFormats();
    auto Holds = [&](UINT F) {
        return std::find(There.begin(), There.end(),
                   F == CF_TEXT      ? CF_UNICODETEXT
                       : F == CF_DIB ? CF_BITMAP
                                     : F) != There.end();
    };
    if (Format)
        return Holds(Format) &&
            std::find(Known.begin(), Known.end(), Format == CF_TEXT ? CF_UNICODETEXT : Format) != Known.end();
    return std::any_of(Known.begin(), Known.end(), Holds);
}

bool TRichEditWindow::Paste(UINT Format)
{
    // Rich text, then a picture, then text; the format asked for first.
    std::vector<UINT> Order { RtfFormat(), CF_BITMAP, CF_UNICODETEXT };
    if (Format == CF_TEXT)
        Format = CF_UNICODETEXT;
    if (auto It = std::find(Order.begin(), Order.end(), Format); It != Order.end())
        std::rotate(Order.begin(), It, It + 1);
    const std::vector<UINT> There = ClipboardFormats();
    for (UINT F : Order) {
        if (std::find(There.begin(), There.end(), F) == There.end())
            continue;
        // An owner that does not answer in time gives nothing: no other
        // format is asked for after it.
        const std::optional<std::string> Data = GetClipboardData(F);
        if (!Data)
            return false;
        TRichDocument Doc;
        if (!ReadClipboardDocument(F, *Data, FEditor.InsertionFormat(), Doc))
            continue;
        const Integer Room = std::max<Integer>(0, FLimit - (FEditor.Document().Length() - FEditor.SelLength()));
        if (Doc.Length() > Room)
            Doc = Doc.Slice(0, Room);
        const HWND Wnd = FHandle;
        FPendingMsg = WM_PASTE;
        if (!FEditor.ReplaceSelDocument(Doc))
            return false;
        Changed();
        if (RichEditWindowOf(Wnd) == this)
            ScrollCaret();
        return true;
    }
    return false;
}

void TRichEditWindow::OfferClipboard()
{
    if (FCopied.empty() || GetClipboardOwner() != FHandle)
        return;
    FCopied.clear();
    ENSAVECLIPBOARD N;
    N.cObjectCount = FCopiedObjects;
    N.cch = FCopiedChars;
    const HWND Wnd = FHandle;
    if (Notify(N.nmhdr, EN_SAVECLIPBOARD) == 0)
        return;
    // Refused: the copy goes with the window.
    if (GetClipboardOwner() == Wnd && OpenClipboard(Wnd)) {
        EmptyClipboard();
        CloseClipboard();
    }
}
