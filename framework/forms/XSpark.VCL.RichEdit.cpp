/*
 * Wraps a rich-text edit window: character and paragraph attribute objects, a line list, the
 * control itself, and helpers that draw rich text into bitmaps and metafiles. The attribute
 * objects read and write whole CHARFORMAT2W or PARAFORMAT2 records through Perform, so every
 * property works as a read-modify-write of one record. The line list drives the window through
 * line-index messages and streams bytes with EM_STREAMIN and EM_STREAMOUT through StreamCallback.
 * When the window is recreated, DestroyWnd saves its content into FSaved and CreateWnd loads it
 * back. The render helpers lay text out with EM_FORMATRANGE on a hidden control, measuring first
 * and drawing second.
 */
#include "framework/forms/XSpark.VCL.RichEdit.h"
#include "framework/forms/XSpark.VCL.RichEdit.Ole.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Charsets.h"
#include "platform/print/Printers.h"
#include "platform/richedit/RichEditWindow.h"
#include "platform/richedit/RichLayout.h"
#include "platform/richedit/RichStreams.h"
#include "platform/richedit/RtfReader.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Cursors.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/Painting.h"
#include "platform/win/Rects.h"
#include <algorithm>
#include <cstdlib>
#include <string>

X_REGISTER_CLASS(TXRichEditAspect)
X_REGISTER_CLASS(TXRichEditChangedAspect)
X_REGISTER_CLASS(TXBeforeClipboardCutAspect)
X_REGISTER_CLASS(TXAfterClipboardCutAspect)
X_REGISTER_CLASS(TXBeforeClipboardCopyAspect)
X_REGISTER_CLASS(TXAfterClipboardCopyAspect)
X_REGISTER_CLASS(TXBeforeClipboardPasteAspect)
X_REGISTER_CLASS(TXAfterClipboardPasteAspect)
X_REGISTER_CLASS(TXContextPopUpAspect)
X_REGISTER_CLASS(TXPaintAspect)
X_REGISTER_CLASS(TXTextAttributes)
X_REGISTER_CLASS(TXParaAttributes)
X_REGISTER_CLASS(TXRichEditStrings)
X_REGISTER_CLASS(TXCustomRichEdit)
X_REGISTER_CLASS(TXRichEdit)

namespace {

// These are the effect bits that the four font styles map to. In richedit.h each CFE_ style bit
// has the same value as its CFM_ mask bit, so the same constant also serves as the dwMask that
// selects exactly these four effects.
constexpr Cardinal StyleEffects = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT;

// A device-caps answer of zero or less falls back to DefaultScreenDPI, so ToTwips never divides by
// zero.
Integer ScreenDpi(Integer Index)
{
    const Integer Dpi = GetScreenDeviceCaps(Index);
    return Dpi > 0 ? Dpi : DefaultScreenDPI;
}

// There are 1440 twips to an inch, and adding Dpi / 2 rounds to the nearest twip. For example, 100
// pixels at 96 dpi gives (144000 + 48) / 96, which is 1500. The Int64 product cannot overflow, and
// the result is clamped to the 32-bit range.
Integer ToTwips(Integer Pixels, Integer Dpi)
{
    return Integer(std::clamp<Int64>((Int64(Pixels) * 1440 + Dpi / 2) / Dpi, INT32_MIN, INT32_MAX));
}

// Moves a stream's bytes into and out of the control.
struct TStreamCookie {
    // The cookie's address travels as EDITSTREAM::dwCookie, and the callback casts it back to
    // reach the stream.
    TStream* Stream = nullptr;
};

// Reads from or writes to the cookie's stream; a failing stream answers
// an error.
template<bool Reading>
DWORD StreamCallback(UINT_PTR Cookie, Byte* Buffer, LONG Size, LONG* Done)
{
    // Exceptions must not unwind through the control's own code, so any Exception is turned into
    // the return code 1 with nothing transferred.
    try {
        TStream* Stream = reinterpret_cast<TStreamCookie*>(Cookie)->Stream;
        *Done = LONG(Reading ? Stream->Read(Buffer, Size) : Stream->Write(Buffer, Size));
        return 0;
    } catch (const Exception&) {
        *Done = 0;
        // LoadFromStream treats this exact code as a stream failure, and it skips the plain-text
        // retry for it.
        return 1;
    }
}

// The four style effects of a record and the font styles they stand for.
constexpr std::pair<TFontStyle, Cardinal> StyleBits[] = { { fsBold, CFE_BOLD }, { fsItalic, CFE_ITALIC },
    { fsUnderline, CFE_UNDERLINE }, { fsStrikeOut, CFE_STRIKEOUT } };

// Each style's enumerator is its bit position in TFontStyles. For example, {fsBold, fsUnderline}
// becomes CFE_BOLD | CFE_UNDERLINE.
DWORD EffectsOf(TFontStyles Style)
{
    DWORD E = 0;
    for (const auto& [S, Bit] : StyleBits)
        if (Style & (1u << S))
            E |= Bit;
    return E;
}

// This is the inverse of EffectsOf. Effect bits outside the four styles, such as protected or
// link, are dropped.
TFontStyles StyleOf(DWORD Effects)
{
    TFontStyles S = 0;
    for (const auto& [Style, Bit] : StyleBits)
        if (Effects & Bit)
            S |= 1u << Style;
    return S;
}

// The colour fields of a record: the automatic colour for the window's
// text colour and the default.
void PutColor(CHARFORMAT2W& Cf, TColor Value)
{
    // The bits are ORed in, so a caller may already have set other mask or effect bits. When
    // CFE_AUTOCOLOR is set, crTextColor is left untouched.
    Cf.dwMask |= CFM_COLOR;
    // Both clWindowText and clDefault become the automatic colour, so Color() reads back
    // clWindowText for either one.
    if (Value == clWindowText || Value == clDefault)
        Cf.dwEffects |= CFE_AUTOCOLOR;
    else
        Cf.crTextColor = DWORD(ColorToRGB(Value));
}

// The face of a record, cut to 31 characters.
void PutFaceName(CHARFORMAT2W& Cf, const String& Name)
{
    Cf.dwMask |= CFM_FACE;
    // At most 31 characters are copied into the 32-place array, so the last place is never written
    // here.
    std::copy_n(Name.begin(), std::min<size_t>(Name.size(), 31), Cf.szFaceName);
}

}

// ---- character attributes

void TXTextAttributes::Create(TXCustomRichEdit* AOwner, Integer AKind)
{
    inherited::Create();
    FOwner = AOwner;
    // AKind picks the scope that Record and Write use: 0 is the default format, 1 the selection,
    // and 2 the selection widened to whole words.
    FKind = AKind;
}

// Kinds 1 and 2 both read the selection's format. Without a window the record is
// value-initialised, so getters answer zero fields, for example Size() 0.
CHARFORMAT2W TXTextAttributes::Record() const
{
    CHARFORMAT2W Cf;
    if (FOwner->HandleAllocated())
        FOwner->Perform(EM_GETCHARFORMAT, FKind == 0 ? SCF_DEFAULT : SCF_SELECTION, LPARAM(&Cf));
    else
        Cf = CHARFORMAT2W(); // the zeroed record
    return Cf;
}

// With no window the write is dropped, and no handle is created. TXParaAttributes::Write, by
// contrast, forces the handle into existence.
void TXTextAttributes::Write(CHARFORMAT2W& Cf) const
{
    if (!FOwner->HandleAllocated())
        return;
    // With SCF_WORD added to SCF_SELECTION, the control applies the format to the whole words the
    // selection touches, or to the word at the caret when nothing is selected.
    const WPARAM Scope = FKind == 0 ? SCF_DEFAULT : FKind == 1 ? SCF_SELECTION : SCF_SELECTION | SCF_WORD;
    FOwner->Perform(EM_SETCHARFORMAT, Scope, LPARAM(&Cf));
}

TColor TXTextAttributes::Color() const
{
    const CHARFORMAT2W Cf = Record();
    return (Cf.dwEffects & CFE_AUTOCOLOR) ? clWindowText : TColor(Cf.crTextColor);
}

void TXTextAttributes::SetColor(TColor Value)
{
    CHARFORMAT2W Cf;
    PutColor(Cf, Value);
    Write(Cf);
}

String TXTextAttributes::Name() const
{
    const CHARFORMAT2W Cf = Record();
    // The name reads up to the first zero within the 32 characters.
    return String(Cf.szFaceName, std::find(Cf.szFaceName, Cf.szFaceName + 32, Char(0)));
}

void TXTextAttributes::SetName(const String& Value)
{
    CHARFORMAT2W Cf;
    PutFaceName(Cf, Value);
    Write(Cf);
}

Byte TXTextAttributes::Charset() const
{
    return Record().bCharSet;
}

void TXTextAttributes::SetCharset(Byte Value)
{
    CHARFORMAT2W Cf;
    Cf.dwMask = CFM_CHARSET;
    Cf.bCharSet = Value;
    Write(Cf);
}

TFontStyles TXTextAttributes::Style() const
{
    return StyleOf(Record().dwEffects);
}

void TXTextAttributes::SetStyle(TFontStyles Value)
{
    CHARFORMAT2W Cf;
    Cf.dwMask = StyleEffects;
    Cf.dwEffects = EffectsOf(Value);
    Write(Cf);
}

Integer TXTextAttributes::Size() const
{
    // yHeight is in twips, and twenty twips make a point, so the result truncates. For example,
    // 230 twips (11.5 points) reads as 11.
    return Record().yHeight / 20;
}

void TXTextAttributes::SetSize(Integer Value)
{
    CHARFORMAT2W Cf;
    Cf.dwMask = CFM_SIZE;
    // Negative sizes clamp to 0 and huge ones to INT32_MAX. For example, 12 points is written as
    // 240 twips.
    Cf.yHeight = LONG(std::clamp<Int64>(Int64(Value) * 20, 0, INT32_MAX));
    Write(Cf);
}

TFontPitch TXTextAttributes::Pitch() const
{
    // The low two bits of bPitchAndFamily hold the pitch. DEFAULT_PITCH and the remaining value
    // both come back as fpDefault.
    switch (Record().bPitchAndFamily & 3) {
    case FIXED_PITCH: return fpFixed;
    case VARIABLE_PITCH: return fpVariable;
    default: return fpDefault;
    }
}

// For a selection read, the control clears a dwMask bit when the selected text is mixed for that
// attribute. Each attribute whose full mask bit survives is therefore the same across the
// selection. The default scope (kind 0), or a control with no window, answers the empty set.
TXConsistentAttributes TXTextAttributes::ConsistentAttributes() const
{
    TXConsistentAttributes Set;
    if (FKind == 0 || !FOwner->HandleAllocated())
        return Set;
    static constexpr std::pair<TXConsistentAttribute, Cardinal> Bits[] = { { caBold, CFM_BOLD }, { caColor, CFM_COLOR },
        { caFace, CFM_FACE }, { caItalic, CFM_ITALIC }, { caSize, CFM_SIZE }, { caStrikeOut, CFM_STRIKEOUT },
        { caUnderline, CFM_UNDERLINE }, { caProtected, CFM_PROTECTED }, { caOffset, CFM_OFFSET },
        { caHidden, CFM_HIDDEN }, { caCharset, CFM_CHARSET }, { caLink, CFM_LINK }, { caBackColor, CFM_BACKCOLOR },
        { caDisabled, CFM_DISABLED }, { caWeight, CFM_WEIGHT }, { caSubscript, CFM_SUBSCRIPT },
        { caRevAuthor, CFM_REVAUTHOR } };
    const Cardinal Mask = Record().dwMask;
    for (const auto& [Attribute, Bit] : Bits)
        if ((Mask & Bit) == Bit)
            Set.Include(Attribute);
    return Set;
}

// Only a TFont target is filled here, with colour, name, charset, style and size. Every other
// target type goes to the inherited AssignTo.
void TXTextAttributes::AssignTo(TPersistent* Dest)
{
    auto* F = DynamicCast<TFont>(Dest);
    if (!F) {
        inherited::AssignTo(Dest);
        return;
    }
    // Read once: every field from the same record.
    const CHARFORMAT2W Cf = Record();
    F->SetColor((Cf.dwEffects & CFE_AUTOCOLOR) ? TColor(clWindowText) : TColor(Cf.crTextColor));
    F->SetName(String(Cf.szFaceName, std::find(Cf.szFaceName, Cf.szFaceName + 32, Char(0))));
    F->SetCharset(Cf.bCharSet);
    F->SetStyle(StyleOf(Cf.dwEffects));
    // The size is truncated to whole points, as in Size().
    F->SetSize(Cf.yHeight / 20);
}

// The source's record is written with its own dwMask. Copying from a selection therefore carries
// only the attributes that are uniform there, and leaves the others unchanged in this scope.
void TXTextAttributes::Assign(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXTextAttributes>(Source)) {
        CHARFORMAT2W Cf = Other->Record();
        Write(Cf);
        return;
    }
    if (auto* F = DynamicCast<TFont>(Source)) {
        // The mask names style, size and charset here, and PutColor and PutFaceName add colour and
        // face. Pitch is not written.
        CHARFORMAT2W Cf;
        Cf.dwMask = StyleEffects | CFM_SIZE | CFM_CHARSET;
        Cf.dwEffects = EffectsOf(F->Style());
        Cf.yHeight = F->Size() * 20;
        Cf.bCharSet = F->Charset();
        PutColor(Cf, F->Color());
        PutFaceName(Cf, F->Name());
        Write(Cf);
        return;
    }
    inherited::Assign(Source);
}

// ---- paragraph attributes

void TXParaAttributes::Create(TXCustomRichEdit* AOwner)
{
    inherited::Create();
    FOwner = AOwner;
}

// EM_GETPARAFORMAT reads the selected paragraphs. Without a window the record is
// value-initialised.
PARAFORMAT2 TXParaAttributes::Record() const
{
    PARAFORMAT2 Pf;
    if (FOwner->HandleAllocated())
        FOwner->Perform(EM_GETPARAFORMAT, 0, LPARAM(&Pf));
    else
        Pf = PARAFORMAT2();
    return Pf;
}

// The three indent setters share this through a member pointer. Points become twips before
// ClampTwips, so for example 10 points is written as 200 twips.
void TXParaAttributes::WriteLength(DWORD Mask, LONG PARAFORMAT2::*Field, Integer Points) const
{
    PARAFORMAT2 Pf;
    Pf.dwMask = Mask;
    Pf.*Field = ClampTwips(Int64(Points) * 20);
    Write(Pf);
}

// The handle is created if needed, so paragraph settings take effect even on a control whose
// window is not yet made.
void TXParaAttributes::Write(PARAFORMAT2& Pf) const
{
    FOwner->HandleNeeded();
    FOwner->Perform(EM_SETPARAFORMAT, 0, LPARAM(&Pf));
}

TAlignment TXParaAttributes::Alignment() const
{
    const Word A = Record().wAlignment;
    // PFA_LEFT through PFA_JUSTIFY (1 to 4) map by their offset from PFA_LEFT, so PFA_CENTER (3)
    // gives the third TAlignment value. Anything else, such as the 0 from a window-less record,
    // reads as taLeftJustify.
    return A >= PFA_LEFT && A <= PFA_JUSTIFY ? TAlignment(A - PFA_LEFT) : taLeftJustify;
}

void TXParaAttributes::SetAlignment(TAlignment Value)
{
    PARAFORMAT2 Pf;
    Pf.dwMask = PFM_ALIGNMENT;
    Pf.wAlignment = Value == taRightJustify ? PFA_RIGHT
        : Value == taCenter                 ? PFA_CENTER
        : Value == taJustify                ? PFA_JUSTIFY
                                            : PFA_LEFT;
    // A control read from the right mirrors its alignment: "left" is where
    // its text starts, on the right. Reading back gives the side it has.
    if (FOwner->UseRightToLeftAlignment() && (Pf.wAlignment == PFA_LEFT || Pf.wAlignment == PFA_RIGHT))
        Pf.wAlignment = Pf.wAlignment == PFA_LEFT ? PFA_RIGHT : PFA_LEFT;
    Write(Pf);
}

// As with characters, a mask bit left set by the control means the selected paragraphs agree on
// that field. Only alignment and numbering are reported.
TXConsistentAttributes TXParaAttributes::ConsistentAttributes() const
{
    TXConsistentAttributes Set;
    if (!FOwner->HandleAllocated())
        return Set;
    const Cardinal Mask = Record().dwMask;
    if (Mask & PFM_ALIGNMENT)
        Set.Include(caAlignment);
    if (Mask & PFM_NUMBERING)
        Set.Include(caNumbering);
    return Set;
}

Integer TXParaAttributes::FirstIndent() const
{
    // Indents are stored in twips, and dividing by 20 gives whole points.
    return Record().dxStartIndent / 20;
}

void TXParaAttributes::SetFirstIndent(Integer Value)
{
    WriteLength(PFM_STARTINDENT, &PARAFORMAT2::dxStartIndent, Value);
}

Integer TXParaAttributes::LeftIndent() const
{
    return Record().dxOffset / 20;
}

void TXParaAttributes::SetLeftIndent(Integer Value)
{
    WriteLength(PFM_OFFSET, &PARAFORMAT2::dxOffset, Value);
}

Integer TXParaAttributes::RightIndent() const
{
    return Record().dxRightIndent / 20;
}

void TXParaAttributes::SetRightIndent(Integer Value)
{
    WriteLength(PFM_RIGHTINDENT, &PARAFORMAT2::dxRightIndent, Value);
}

Word TXParaAttributes::Numbering() const
{
    return Record().wNumbering;
}

// Turning numbering off resets the offset to 0. Turning it on raises the offset to at least 10
// points. The indent is written first, as a separate message, and the numbering follows.
void TXParaAttributes::SetNumbering(Word Value)
{
    if (Value == 0)
        SetLeftIndent(0);
    else if (LeftIndent() < 10)
        SetLeftIndent(10);
    PARAFORMAT2 Pf;
    Pf.dwMask = PFM_NUMBERING;
    Pf.wNumbering = Value;
    Write(Pf);
}

Integer TXParaAttributes::Tab(Integer Index) const
{
    if (Index < 0 || Index >= MAX_TAB_STOPS)
        return 0;
    // Each tab slot keeps its position in the low 24 bits and alignment and leader flags in the
    // high byte. For example, a position of 360 twips reads as 18 points. An index outside 0 to
    // MAX_TAB_STOPS - 1 reads as 0.
    return (Record().rgxTabs[Index] & 0xFFFFFF) / 20;
}

// The whole record is read first, so the existing tabs go back unchanged and only PFM_TABSTOPS is
// written. Indices above MAX_TAB_STOPS - 2 are ignored.
void TXParaAttributes::SetTab(Integer Index, Integer Value)
{
    if (Index < 0 || Index > MAX_TAB_STOPS - 2)
        return;
    PARAFORMAT2 Pf = Record();
    if (Index >= Pf.cTabCount) {
        // Setting a slot past the current count extends the count. For example, a count of 2 and
        // Index 4 gives a count of 5, with slot 4 starting at 0.
        Pf.cTabCount = std::int16_t(Index + 1);
        Pf.rgxTabs[Index] = 0;
    }
    // The slot's flag byte is kept, and only the position bits are replaced.
    Pf.rgxTabs[Index] = LONG((Pf.rgxTabs[Index] & 0xFF000000) | (ClampTwips(Int64(Value) * 20) & 0xFFFFFF));
    Pf.dwMask = PFM_TABSTOPS;
    Write(Pf);
}

void TXParaAttributes::Assign(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXParaAttributes>(Source)) {
        PARAFORMAT2 Pf = Other->Record();
        // PFM_ALL2 writes every field, including those the source's mask marked as mixed.
        Pf.dwMask = PFM_ALL2;
        Write(Pf);
        return;
    }
    inherited::Assign(Source);
}

// ---- lines

void TXRichEditStrings::Create(TXCustomRichEdit* AOwner)
{
    inherited::Create();
    FOwner = AOwner;
}

// EM_GETLINECOUNT reports at least one line. For example, "a\r" has two lines and the second is
// empty, so the count is 1. An empty control counts 0.
Integer TXRichEditStrings::Count() const
{
    Integer N = Integer(FOwner->Perform(EM_GETLINECOUNT, 0, 0));
    // The empty line after a final break is not one.
    if (N > 0 && FOwner->Perform(EM_LINELENGTH, WPARAM(FOwner->Perform(EM_LINEINDEX, WPARAM(N - 1), 0)), 0) == 0)
        --N;
    return N;
}

String TXRichEditStrings::Get(Integer Index) const
{
    // EM_GETLINE reads the buffer size from the buffer's first character. It answers the count
    // copied, with no terminator, so lines longer than 4096 characters come back cut.
    constexpr Integer Room = 4096;
    String Line(Room, u'\0');
    Line[0] = Char(Room);
    Line.resize(size_t(FOwner->Perform(EM_GETLINE, WPARAM(Index), LPARAM(Line.data()))));
    return Line;
}

// FLineReplacing makes WndProc hand this EM_REPLACESEL straight to the default handling, bypassing
// ReplaceSel's reselection and scrolling. The flag is reset on both the normal and the throwing
// path.
void TXRichEditStrings::Replace(Integer Start, Integer End, const String& S) const
{
    CHARRANGE R { LONG(Start), LONG(End) };
    FOwner->Perform(EM_EXSETSEL, 0, LPARAM(&R));
    FOwner->FLineReplacing = true;
    try {
        FOwner->Perform(EM_REPLACESEL, 0, LPARAM(S.c_str()));
    } catch (...) {
        FOwner->FLineReplacing = false;
        throw;
    }
    FOwner->FLineReplacing = false;
}

// EM_LINEINDEX answers -1 for a line that does not exist. Only the line's characters are replaced,
// and its break stays.
void TXRichEditStrings::Put(Integer Index, const String& S)
{
    if (Index < 0)
        return;
    const LRESULT Start = FOwner->Perform(EM_LINEINDEX, WPARAM(Index), 0);
    if (Start < 0)
        return;
    Replace(Integer(Start), Integer(Start + FOwner->Perform(EM_LINELENGTH, WPARAM(Start), 0)), S);
}

// For an existing line, S and a CR go in before it. For an index just past the last line, the CR
// goes first and S is added at the end of the previous line.
void TXRichEditStrings::Insert(Integer Index, const String& S)
{
    if (Index < 0)
        return;
    const LRESULT Start = FOwner->Perform(EM_LINEINDEX, WPARAM(Index), 0);
    if (Start >= 0) {
        Replace(Integer(Start), Integer(Start), S + u"\r");
        return;
    }
    if (Index == 0)
        return;
    const LRESULT Prev = FOwner->Perform(EM_LINEINDEX, WPARAM(Index - 1), 0);
    if (Prev < 0)
        return;
    const LRESULT Length = FOwner->Perform(EM_LINELENGTH, WPARAM(Prev), 0);
    if (Length > 0)
        Replace(Integer(Prev + Length), Integer(Prev + Length), u"\r" + S);
}

// The range runs to the next line's start, so the line's break goes with it. For the last line the
// range ends at its end, so the break before it stays.
void TXRichEditStrings::Delete(Integer Index)
{
    if (Index < 0)
        return;
    const LRESULT Start = FOwner->Perform(EM_LINEINDEX, WPARAM(Index), 0);
    if (Start < 0)
        return;
    LRESULT End = FOwner->Perform(EM_LINEINDEX, WPARAM(Index + 1), 0);
    if (End < 0)
        End = Start + FOwner->Perform(EM_LINELENGTH, WPARAM(Start), 0);
    Replace(Integer(Start), Integer(End), String());
}

void TXRichEditStrings::Clear()
{
    FOwner->Clear();
}

// ENM_CHANGE is masked off while the text is set, so no change notification follows. The old mask
// goes back only if the owner still exists and still has its window.
void TXRichEditStrings::SetText(const String& Value)
{
    FOwner->HandleNeeded();
    // After each call that can run handlers, Watch.Freed() is checked before the owner is touched
    // again.
    TLifeWatch Watch(FOwner->FLife);
    const LRESULT Mask = FOwner->Perform(EM_GETEVENTMASK, 0, 0);
    FOwner->Perform(EM_SETEVENTMASK, 0, Mask & ~LRESULT(ENM_CHANGE));
    try {
        FOwner->Perform(WM_SETTEXT, 0, LPARAM(Value.c_str()));
    } catch (...) {
        if (!Watch.Freed() && FOwner->HandleAllocated())
            FOwner->Perform(EM_SETEVENTMASK, 0, Mask);
        throw;
    }
    if (!Watch.Freed() && FOwner->HandleAllocated())
        FOwner->Perform(EM_SETEVENTMASK, 0, Mask);
}

// OnSelectionChange is detached while the lines go in, so adding lines runs no selection handler.
// It is put back on both paths unless the owner was freed.
void TXRichEditStrings::AddStrings(TStrings* Strings)
{
    TXCustomRichEdit* Owner = FOwner;
    TLifeWatch Watch(Owner->FLife);
    TNotifyEvent Kept = std::move(Owner->OnSelectionChange);
    Owner->OnSelectionChange = nullptr;
    try {
        inherited::AddStrings(Strings);
    } catch (...) {
        if (!Watch.Freed())
            Owner->OnSelectionChange = std::move(Kept);
        throw;
    }
    if (!Watch.Freed())
        Owner->OnSelectionChange = std::move(Kept);
}

// Redraw is switched through WM_SETREDRAW only on a showing control with a window. Ending an
// update refreshes the control and sends CM_TEXTCHANGED in every case.
void TXRichEditStrings::SetUpdateState(bool Updating)
{
    TLifeWatch Watch(FOwner->FLife);
    if (FOwner->Showing() && FOwner->HandleAllocated()) {
        FOwner->Perform(WM_SETREDRAW, Updating ? 0 : 1, 0);
        if (Watch.Freed())
            return;
    }
    if (Updating)
        return;
    FOwner->Refresh();
    if (!Watch.Freed())
        FOwner->Perform(CM_TEXTCHANGED);
}

// Plain text carries its code page in the high word, with Encoding 0 meaning 1252. For example,
// 65001 gives SF_TEXT | SF_USECODEPAGE | (65001 << 16). RTF ignores Encoding. smSelection adds
// SFF_SELECTION to either form.
WPARAM TXRichEditStrings::StreamFormat(bool Plain, Word Encoding) const
{
    WPARAM Format = Plain ? SF_TEXT | SF_USECODEPAGE | (WPARAM(Encoding ? Encoding : 1252) << 16)
                          : (FStreamMode.Contains(smNoObjects) ? SF_RTFNOOBJS : SF_RTF) |
            (FStreamMode.Contains(smPlainRtf) ? SFF_PLAINRTF : 0);
    if (FStreamMode.Contains(smSelection))
        Format |= SFF_SELECTION;
    return Format;
}

void TXRichEditStrings::LoadFromStream(TStream* Stream, Word Encoding)
{
    FOwner->HandleNeeded();
    const Int64 Start = Stream->Position();
    // With no encoding given, up to three head bytes are peeked through the same callback. The
    // stream is rewound, and DetectTextEncoding picks the encoding from those bytes.
    if (!Encoding) {
        char Head[3] = {};
        LONG Got = 0;
        TStreamCookie Peek { Stream };
        if (StreamCallback<true>(UINT_PTR(&Peek), reinterpret_cast<Byte*>(Head), 3, &Got))
            throw EOutOfResources(u"Failed to Load Stream");
        Stream->SetPosition(Start);
        // A stream shorter than three bytes yields only the bytes it had.
        Encoding = DetectTextEncoding(std::string_view(Head, size_t(std::max<LONG>(Got, 0))));
    }
    const WPARAM Format = StreamFormat(FPlainText, Encoding);
    TStreamCookie Cookie { Stream };
    EDITSTREAM Es;
    Es.dwCookie = UINT_PTR(&Cookie);
    Es.pfnCallback = &StreamCallback<true>;
    // The load is told once, below, not as a change of the text too.
    const LRESULT Mask = FOwner->Perform(EM_GETEVENTMASK, 0, 0);
    FOwner->Perform(EM_SETEVENTMASK, 0, Mask & ~LRESULT(ENM_CHANGE));
    FOwner->Perform(EM_STREAMIN, Format, LPARAM(&Es));
    // Rich text that is none reads again as plain text; a failing stream
    // fails in every mode.
    if (Es.dwError && Es.dwError != 1 && !FPlainText) {
        Stream->SetPosition(Start);
        // The retry starts again at Start, and the cookie still points at the same stream.
        Es.dwError = 0;
        FOwner->Perform(EM_STREAMIN, StreamFormat(true, Encoding), LPARAM(&Es));
    }
    // The mask is restored before any throw, so a failing load leaves the notifications as they
    // were.
    FOwner->Perform(EM_SETEVENTMASK, 0, Mask);
    if (Es.dwError)
        throw EOutOfResources(u"Failed to Load Stream");
    // Once, as one change: the owner of the text stores what was loaded.
    FOwner->Change();
}

// After the base load, the text limit is raised to MaxRichTextLimit and the changed aspect is
// told. Neither step runs if the owner was freed during the load.
void TXRichEditStrings::LoadFromFile(const String& FileName, Word Encoding)
{
    TLifeWatch Watch(FOwner->LifeMark());
    TStrings::LoadFromFile(FileName, Encoding);
    if (Watch.Freed())
        return;
    FOwner->Perform(EM_EXLIMITTEXT, 0, MaxRichTextLimit);
    FOwner->Tell<TXRichEditChangedAspect>();
}

void TXRichEditStrings::SaveToStream(TStream* Stream, Word Encoding) const
{
    FOwner->HandleNeeded();
    const WPARAM Format = StreamFormat(FPlainText, Encoding);
    // Plain text saved in page 1200, 1201 or 65001 gets that page's byte-order mark ahead of the
    // text. Other pages, and RTF, get no mark.
    if (FPlainText) {
        static constexpr std::pair<Word, std::string_view> Marks[] = { { 1200, "\xFF\xFE" }, { 1201, "\xFE\xFF" },
            { 65001, "\xEF\xBB\xBF" } };
        for (const auto& [Page, Mark] : Marks)
            if (Page == Encoding)
                Stream->WriteBuffer(Mark.data(), Int64(Mark.size()));
    }
    TStreamCookie Cookie { Stream };
    EDITSTREAM Es;
    Es.dwCookie = UINT_PTR(&Cookie);
    Es.pfnCallback = &StreamCallback<false>;
    FOwner->Perform(EM_STREAMOUT, Format, LPARAM(&Es));
    if (Es.dwError)
        throw EOutOfResources(u"Failed to Save Stream");
}

// ---- the control

namespace {

// Registered once, at the unit's start.
const UINT CF_RTF = RegisterClipboardFormat(u"Rich Text Format");
[[maybe_unused]] const UINT CF_RTFNOOBJS = RegisterClipboardFormat(u"Rich Text Format Without Objects");

// A paint of any rich edit is running: one that comes meanwhile waits.
bool Painting = false;

}

// Three attribute objects share one class and differ only by kind: 1 is the selection, 0 the
// default and 2 whole words. The canvas is bound to this control for PaintWindow.
void TXCustomRichEdit::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FSelAttributes = MakeOwned<TXTextAttributes>(this, 1);
    FDefAttributes = MakeOwned<TXTextAttributes>(this, 0);
    FWordAttributes = MakeOwned<TXTextAttributes>(this, 2);
    FParagraph = MakeOwned<TXParaAttributes>(this);
    FLines = MakeOwned<TXRichEditStrings>(this);
    FCanvas = MakeOwned<TControlCanvas>();
    FCanvas->SetControl(this);
    SetScrollBars(ssBoth);
    FOleCallback = MakeOwned<TXRichEditOleCallback>(this);
}

TXCustomRichEdit::TXCustomRichEdit() = default;

TXCustomRichEdit::~TXCustomRichEdit()
{
    FreeVerbMenu();
}

// The control is scaled from a 96 dpi design to the screen. For example, at 144 dpi it grows by
// 1.5.
void TXCustomRichEdit::ScaleToScreen()
{
    ScaleBy(Screen->PixelsPerInch(), 96);
}

// The three libraries are tried in order, and the first that loads gives its window class name. If
// none loads, the name is RichEdit20W.
String TXCustomRichEdit::ChooseLibraryClass()
{
    for (const Char* Name : { u"MSFTEDIT.DLL", u"RICHED20.DLL", u"RICHED32.DLL" })
        if (const TRichEditLibrary* Lib = LoadRichEditLibrary(Name))
            return String(Lib->ClassName);
    return String(u"RichEdit20W");
}

String TXCustomRichEdit::LibraryClassName()
{
    // The function-local static is initialised once per process, so the library search runs only
    // on the first call.
    static const String Chosen = ChooseLibraryClass();
    return Chosen;
}

String TXCustomRichEdit::EditClassName() const
{
    // The window keeps the control's own procedure, which hands what it
    // leaves alone to the library's class.
    LibraryClassName();
    // The call is made for its one-time effect of loading the library before a window of this
    // class is created.
    return ClassName();
}

// ES_SAVESEL keeps the selection when focus leaves, and ES_DISABLENOSCROLL shows disabled scroll
// bars instead of hiding them. These style bits are read only here, so the setters that change
// them recreate the window.
void TXCustomRichEdit::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    Params.Style |= ES_SAVESEL | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (!FHideScrollBars)
        Params.Style |= ES_DISABLENOSCROLL;
    if (FSelectionBar)
        Params.Style |= ES_SELECTIONBAR;
    if (!FHideSelection)
        Params.Style |= ES_NOHIDESEL;
}

namespace {

// The charset of the system's double-byte page when its language is
// Chinese or Korean (the locale as the C library reads it: LC_ALL, LC_CTYPE,
// then LANG); 0 for any other, Japanese among them.
Byte FarEastCharset()
{
    std::string Locale;
    for (const char* Name : { "LC_ALL", "LC_CTYPE", "LANG" })
        if (const char* Value = std::getenv(Name); Value && *Value) {
            Locale = Value;
            break;
        }
    // For example, with "zh_TW.UTF-8", LanguageEnd is 2 and the language is "zh". The region runs
    // from 3 up to the '.', giving "TW", so the answer is Big5. A bare "zh" has no region and
    // gives GB2312.
    const size_t LanguageEnd = Locale.find_first_of("_.@");
    const std::string Language = Locale.substr(0, LanguageEnd);
    if (Language == "ko")
        return HANGEUL_CHARSET;
    if (Language != "zh")
        return 0;
    std::string Region;
    if (LanguageEnd != std::string::npos && Locale[LanguageEnd] == '_')
        Region = Locale.substr(LanguageEnd + 1, Locale.find_first_of(".@", LanguageEnd) - LanguageEnd - 1);
    return Region == "TW" || Region == "HK" || Region == "MO" ? CHINESEBIG5_CHARSET : GB2312_CHARSET;
}

}

// The settings are pushed in a fixed order ending with EM_SETTEXTMODE, which the control accepts
// only while it holds no text. The content saved by DestroyWnd is therefore loaded last.
void TXCustomRichEdit::CreateWnd()
{
    inherited::CreateWnd();
    // A Chinese or Korean system writes in its own charset.
    if (const Byte Charset = FarEastCharset(); Charset && Font()->Charset() != Charset) {
        Font()->SetCharset(Charset);
        TLifeWatch Watch(FLife);
        Perform(CM_FONTCHANGED);
        if (Watch.Freed() || !HandleAllocated())
            return;
    }
    Perform(EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE | ENM_REQUESTRESIZE | ENM_PROTECTED | ENM_LINK);
    Perform(EM_SETBKGNDCOLOR, 0, LPARAM(ColorToRGB(Color())));
    // A MaxLength of zero or less means 0xFFFFFF characters.
    Perform(EM_EXLIMITTEXT, 0, MaxLength() > 0 ? MaxLength() : 0xFFFFFF);
    Perform(EM_AUTOURLDETECT, FAutoURLDetect, 0);
    // ECOOP_AND with the complement clears only the word-selection bit and leaves the other
    // options as they are.
    Perform(EM_SETOPTIONS, FWordSelection ? ECOOP_OR : ECOOP_AND,
        FWordSelection ? ECO_AUTOWORDSELECTION : ~DWORD(ECO_AUTOWORDSELECTION));
    Perform(EM_SETLANGOPTIONS, 0, LPARAM(FLangOptions.Bits()));
    // The control answers the limit it actually took, which is kept. Zero turns undo off.
    FUndoLimit = Integer(Perform(EM_SETUNDOLIMIT, WPARAM(std::max(FUndoLimit, 0)), 0));
    Perform(EM_SETTEXTMODE,
        (PlainText() ? TM_PLAINTEXT : TM_RICHTEXT) | (FUndoLimit > 1 ? TM_MULTILEVELUNDO : TM_SINGLELEVELUNDO), 0);
    if (TRichEditWindow* W = RichEditWindowOf(FHandle)) {
        W->OnNotify = [this](NMHDR& H) { return Notify(H); };
        // The control asks for its menu itself, before the window's handling.
        W->ContextMenuOnRightUp = false;
    }
    OpenObjects();
    if (!FSaved)
        return;
    // The content the old window held.
    TOwnedPtr<TBytesStream> Saved = std::move(FSaved);
    Saved->SetPosition(0);
    Byte Plain = 0;
    Saved->Read(&Plain, 1);
    const bool Keep = PlainText();
    SetPlainText(Plain || Keep);
    TLifeWatch Watch(FLife);
    try {
        FLines->LoadFromStream(Saved.get(), 1200);
    } catch (...) {
        if (!Watch.Freed())
            SetPlainText(Keep);
        throw;
    }
    if (Watch.Freed())
        return;
    SetPlainText(Keep);
    Perform(EM_EXSETSEL, 0, LPARAM(&FSavedSel));
    SetModified(FSavedModified);
}

void TXCustomRichEdit::DestroyWnd()
{
    // Content is saved only when the window is being recreated, not when it is simply destroyed.
    if (HandleAllocated() && ControlState().Contains(csRecreating)) {
        FSavedModified = Modified();
        Perform(EM_EXGETSEL, 0, LPARAM(&FSavedSel));
        FSaved = MakeOwned<TBytesStream>();
        const bool Design = ComponentState().Contains(csDesigning);
        const Byte Flag = Design ? 1 : 0;
        FSaved->WriteBuffer(&Flag, 1);
        const bool Keep = PlainText();
        // At design time the content is saved as plain text, as the flag byte written above
        // records.
        SetPlainText(Design || Keep);
        try {
            FLines->SaveToStream(FSaved.get(), 1200);
        } catch (...) {
            SetPlainText(Keep);
            // On a failed save, FSaved is dropped so the next CreateWnd restores nothing.
            FSaved.reset();
            throw;
        }
        SetPlainText(Keep);
    }
    CloseObjects();
    FRichEditOle = nullptr;
    inherited::DestroyWnd();
}

void TXCustomRichEdit::SetHideScrollBars(bool Value)
{
    if (FHideScrollBars == Value)
        return;
    FHideScrollBars = Value;
    // ES_DISABLENOSCROLL is a creation style. RecreateWnd carries the content over through
    // DestroyWnd and CreateWnd.
    RecreateWnd();
}

void TXCustomRichEdit::SetSelectionBar(bool Value)
{
    if (FSelectionBar == Value)
        return;
    FSelectionBar = Value;
    RecreateWnd();
}

bool TXCustomRichEdit::WordSelection()
{
    // At run time with a window, the control's own option is read back and cached. Otherwise the
    // cached value is answered.
    if (HandleAllocated() && !ComponentState().Contains(csDesigning))
        FWordSelection = Perform(EM_GETOPTIONS, 0, 0) & ECO_AUTOWORDSELECTION;
    return FWordSelection;
}

void TXCustomRichEdit::SetWordSelection(bool Value)
{
    FWordSelection = Value;
    if (!HandleAllocated())
        return;
    // The options are read first so that ECOOP_SET rewrites only the word-selection bit.
    DWORD Options = DWORD(Perform(EM_GETOPTIONS, 0, 0));
    Options = Value ? Options | ECO_AUTOWORDSELECTION : Options & ~DWORD(ECO_AUTOWORDSELECTION);
    Perform(EM_SETOPTIONS, ECOOP_SET, LPARAM(Options));
}

TXRichLangOptions TXCustomRichEdit::LangOptions()
{
    if (HandleAllocated() && !ComponentState().Contains(csDesigning))
        FLangOptions = TXRichLangOptions::FromBits(UInt64(Perform(EM_GETLANGOPTIONS, 0, 0) & 0xF));
    return FLangOptions;
}

void TXCustomRichEdit::SetLangOptions(TXRichLangOptions Value)
{
    FLangOptions = Value;
    if (HandleAllocated())
        Perform(EM_SETLANGOPTIONS, 0, LPARAM(Value.Bits()));
}

void TXCustomRichEdit::SetHideSelection(bool Value)
{
    FHideSelection = Value;
    if (HandleAllocated())
        Perform(EM_HIDESELECTION, Value, 0);
}

void TXCustomRichEdit::SetAllowObjects(bool Value)
{
    if (FAllowObjects == Value)
        return;
    FAllowObjects = Value;
    // Like the other creation settings, this one applies when the new window is made.
    RecreateWnd();
}

void TXCustomRichEdit::SetMaxLength(Integer Value)
{
    inherited::SetMaxLength(Value);
    if (HandleAllocated())
        Perform(EM_EXLIMITTEXT, 0, MaxLength() > 0 ? MaxLength() : 0xFFFFFF);
}

void TXCustomRichEdit::SetUndoLimit(Integer Value)
{
    FUndoLimit = std::max(Value, 0);
    if (HandleAllocated())
        FUndoLimit = Integer(Perform(EM_SETUNDOLIMIT, WPARAM(FUndoLimit), 0));
}

void TXCustomRichEdit::SetAutoURLDetect(bool Value)
{
    FAutoURLDetect = Value;
    if (HandleAllocated())
        Perform(EM_AUTOURLDETECT, Value, 0);
}

// Cut, copy and paste, whether sent as messages or typed as Ctrl+X, Ctrl+C and Ctrl+V, are wrapped
// in before and after aspects. A right button release is turned into WM_CONTEXTMENU and then also
// gets the default handling.
void TXCustomRichEdit::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_CUT: AroundClipboard<TXBeforeClipboardCutAspect, TXAfterClipboardCutAspect>(Message); return;
    case WM_COPY: AroundClipboard<TXBeforeClipboardCopyAspect, TXAfterClipboardCopyAspect>(Message); return;
    case WM_PASTE: AroundClipboard<TXBeforeClipboardPasteAspect, TXAfterClipboardPasteAspect>(Message); return;
    case WM_KEYDOWN:
        // Only Ctrl is asked: Ctrl+Shift+C copies all the same.
        if (GetKeyState(VK_CONTROL) < 0)
            switch (Message.WParam) {
            case 'X': AroundClipboard<TXBeforeClipboardCutAspect, TXAfterClipboardCutAspect>(Message); return;
            case 'C': AroundClipboard<TXBeforeClipboardCopyAspect, TXAfterClipboardCopyAspect>(Message); return;
            case 'V': AroundClipboard<TXBeforeClipboardPasteAspect, TXAfterClipboardPasteAspect>(Message); return;
            default: break;
            }
        break;
    case WM_RBUTTONUP: {
        TLifeWatch Watch(FLife);
        // The Word casts keep negative coordinates as 16-bit values, and GET_X_LPARAM sign-extends
        // them back. For example, -5 survives as -5.
        const TPoint At = ClientToScreen(Point(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)));
        Perform(WM_CONTEXTMENU, WPARAM(FHandle), MAKELPARAM(Word(At.X), Word(At.Y)));
        if (Watch.Freed())
            return;
        break;
    }
    case WM_CONTEXTMENU: WMContextMenu(Message); return;
    case WM_SETCURSOR: WMSetCursor(Message); return;
    // Outside callers get ReplaceSel's undo and reselection. The line list's own replacements set
    // FLineReplacing and pass through untouched.
    case EM_REPLACESEL:
        if (!FLineReplacing) {
            ReplaceSel(Message);
            return;
        }
        break;
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    // After the inherited handling, a colour change resends the background colour, and a font
    // change rewrites the default character format from Font().
    case WM_SETFONT: {
        TLifeWatch Watch(FLife);
        inherited::WndProc(Message);
        if (Watch.Freed() || !HandleAllocated())
            return;
        if (Message.Msg == CM_COLORCHANGED)
            Perform(EM_SETBKGNDCOLOR, 0, LPARAM(ColorToRGB(Color())));
        else
            FDefAttributes->Assign(Font());
        return;
    }
    case WM_PAINT: WMPaint(Message); return;
    case CM_BIDIMODECHANGED: {
        // The window is made before the paragraph alignment is written back, so the write has a
        // target.
        HandleNeeded();
        TLifeWatch Watch(FLife);
        inherited::WndProc(Message);
        // The control's alignment again, as the paragraph's.
        if (!Watch.Freed())
            FParagraph->SetAlignment(Alignment());
        return;
    }
    default: break;
    }
    inherited::WndProc(Message);
}

// Rest is the length outside the old selection, so the new length minus Rest is what went in. For
// example, with a length of 10, a selection of 3 to 5 and "abc" replacing it, Rest is 8, the new
// length is 11, and 3 to 6 is selected.
void TXCustomRichEdit::ReplaceSel(TMessage& Message)
{
    CHARRANGE Sel;
    Perform(EM_EXGETSEL, 0, LPARAM(&Sel));
    const Integer Rest = GetTextLength() - (Sel.cpMax - Sel.cpMin);
    // WParam asks the control to keep the replacement undoable only when multilevel undo is on.
    Message.WParam = FUndoLimit > 1;
    TLifeWatch Watch(FLife);
    inherited::WndProc(Message);
    if (Watch.Freed() || !HandleAllocated())
        return;
    // What went in, as the text keeps it (a CR LF is one mark there).
    const CHARRANGE Inserted { Sel.cpMin, LONG(Sel.cpMin + std::max(GetTextLength() - Rest, 0)) };
    Perform(EM_EXSETSEL, 0, LPARAM(&Inserted));
    Perform(EM_SCROLLCARET, 0, 0);
}

template<class TBefore, class TAfter>
void TXCustomRichEdit::AroundClipboard(TMessage& Message)
{
    // When Tell answers false for the before aspect, the message is not handled and no after
    // aspect is told.
    if (!Tell<TBefore>())
        return;
    TLifeWatch Watch(FLife);
    inherited::WndProc(Message);
    if (!Watch.Freed())
        Tell<TAfter>();
}

void TXCustomRichEdit::WMContextMenu(TMessage& Message)
{
    TLifeWatch Watch(FLife);
    // The platform's handling shows GetPopupMenu: the object's verbs or
    // the control's own menu.
    inherited::WndProc(Message);
    if (Watch.Freed())
        return;
    // The menu closed: what the request added to the own menu goes.
    FreeVerbMenu();
    auto* Aspect = New<TXContextPopUpAspect>();
    // WM_CONTEXTMENU carries screen coordinates, and -1, -1 when the menu was asked for from the
    // keyboard.
    Aspect->MousePos = Point(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
    Tell(Aspect);
}

void TXCustomRichEdit::WMSetCursor(TMessage& Message)
{
    TLifeWatch Watch(FLife);
    inherited::WndProc(Message);
    // The cursor is set here only when the inherited handling left Result at 0 and the message is
    // about this window.
    if (Watch.Freed() || Message.Result || !HandleAllocated() || reinterpret_cast<HWND>(Message.WParam) != FHandle)
        return;
    POINT P;
    GetCursorPos(&P);
    const LRESULT Hit = SendMessage(FHandle, WM_NCHITTEST, 0, MAKELPARAM(Word(P.x), Word(P.y)));
    if (Watch.Freed())
        return;
    // The client area gets an I-beam and the scroll bars an arrow. Every other hit keeps whatever
    // the default handling chose.
    if (Hit == HTCLIENT || Hit == HTVSCROLL || Hit == HTHSCROLL) {
        ::SetCursor(LoadCursor(nullptr, Hit == HTCLIENT ? IDC_IBEAM : IDC_ARROW));
        Message.Result = 1;
    }
}

void TXCustomRichEdit::WMPaint(TMessage& Message)
{
    // A nonzero WParam is a paint into a given DC, which has no update region, so the strip check
    // is skipped.
    if (!Message.WParam && HandleAllocated()) {
        // The right edge is drawn again with every paint that reaches it.
        RECT Update;
        const TRect Client = ClientRect();
        const RECT Strip { Client.Right - 3, Client.Top, Client.Right, Client.Bottom };
        RECT Both;
        if (GetUpdateRect(FHandle, &Update, false) && IntersectRect(&Both, &Update, &Strip))
            InvalidateRect(FHandle, &Strip, false);
    }
    // Painting is shared by every rich edit. A paint that arrives while another is running only
    // invalidates, so it comes round again later.
    if (Painting) {
        Invalidate();
        return;
    }
    Painting = true;
    try {
        inherited::WndProc(Message);
    } catch (...) {
        Painting = false;
        throw;
    }
    Painting = false;
}

void TXCustomRichEdit::PaintWindow(HDC Dc)
{
    TLifeWatch Watch(FLife);
    inherited::PaintWindow(Dc);
    if (Watch.Freed())
        return;
    // The canvas is locked and pointed at the paint DC with the control's font, so paint-aspect
    // handlers draw over the text already painted.
    FCanvas->Lock();
    FCanvas->SetHandle(Dc);
    FCanvas->SetFont(Font());
    const bool Alive = Tell<TXPaintAspect>();
    if (!Alive)
        return;
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
}

// The inherited change runs first, and the changed aspect follows only if the control survived it.
void TXCustomRichEdit::Change()
{
    TLifeWatch Watch(FLife);
    inherited::Change();
    if (!Watch.Freed())
        Tell<TXRichEditChangedAspect>();
}

// Each return value is the answer the control expects. For EN_PROTECTED and EN_SAVECLIPBOARD, 0
// lets the action go ahead and 1 stops it.
LRESULT TXCustomRichEdit::Notify(NMHDR& Header)
{
    switch (Header.code) {
    case EN_SELCHANGE: SelectionChange(); return 0;
    case EN_REQUESTRESIZE: {
        const RECT& R = reinterpret_cast<REQRESIZE&>(Header).rc;
        RequestSize(Rect(R.left, R.top, R.right, R.bottom));
        return 0;
    }
    case EN_PROTECTED: {
        const auto& P = reinterpret_cast<ENPROTECTED&>(Header);
        TMessage Msg;
        Msg.Msg = P.msg;
        Msg.WParam = P.wParam;
        Msg.LParam = P.lParam;
        return ProtectChange(Msg, P.chrg.cpMin, P.chrg.cpMax) ? 0 : 1;
    }
    case EN_SAVECLIPBOARD: {
        const auto& C = reinterpret_cast<ENSAVECLIPBOARD&>(Header);
        return SaveClipboard(C.cObjectCount, C.cch) ? 0 : 1;
    }
    case EN_LINK: {
        const auto& L = reinterpret_cast<ENLINK&>(Header);
        if (L.msg == WM_LBUTTONDOWN) {
            // A link click counts only when the button comes up on the same range it went down on.
            // The anchor is reset to -1, -1 either way.
            FLinkAnchor = L.chrg;
        } else if (L.msg == WM_LBUTTONUP) {
            const bool Same = FLinkAnchor.cpMin == L.chrg.cpMin && FLinkAnchor.cpMax == L.chrg.cpMax;
            FLinkAnchor = { -1, -1 };
            if (Same)
                URLClick(GetTextRange(L.chrg.cpMin, L.chrg.cpMax), mbLeft);
        }
        return 0;
    }
    default: return 0;
    }
}

// Handlers are copied before they run: one may free the control, and its
// events with it.
void TXCustomRichEdit::RequestSize(const TRect& Rect)
{
    if (const TRichEditResizeEvent Handler = OnResizeRequest)
        Handler(this, Rect);
}

void TXCustomRichEdit::SelectionChange()
{
    Fire(OnSelectionChange);
}

bool TXCustomRichEdit::ProtectChange(const TMessage& Msg, Integer StartPos, Integer EndPos)
{
    // With no handler, Allow stays false, so a change to protected text is refused. When both
    // handlers exist, only the Ex handler runs.
    bool Allow = false;
    if (const TXRichEditProtectChangeEx Ex = OnProtectChangeEx)
        Ex(this, Msg, StartPos, EndPos, Allow);
    else if (const TRichEditProtectChange Handler = OnProtectChange)
        Handler(this, StartPos, EndPos, Allow);
    return Allow;
}

bool TXCustomRichEdit::SaveClipboard(Integer NumObjects, Integer NumChars)
{
    // With no handler, the clipboard contents are kept.
    bool Save = true;
    if (const TRichEditSaveClipboard Handler = OnSaveClipboard)
        Handler(this, NumObjects, NumChars, Save);
    return Save;
}

void TXCustomRichEdit::URLClick(const String& URLText, TMouseButton Button)
{
    if (const TXRichEditURLClickEvent Handler = OnURLClick)
        Handler(this, URLText, Button);
}

void TXCustomRichEdit::TextNotFound(TFindDialog* Dialog)
{
    if (const TXRichEditFindErrorEvent Handler = OnTextNotFound)
        Handler(this, Dialog ? Dialog->FindText() : String());
}

void TXCustomRichEdit::CloseFindDialog(TFindDialog* Dialog)
{
    if (const TXRichEditFindCloseEvent Handler = OnCloseFindDialog)
        Handler(this, Dialog);
}

bool TXCustomRichEdit::CanPaste()
{
    return Perform(EM_CANPASTE, 0, 0) != 0;
}

// RTF is preferred, then plain text through WM_PASTE. Any other pasteable format is tried last.
void TXCustomRichEdit::PasteFromClipboard()
{
    if (Perform(EM_CANPASTE, CF_RTF, 0)) {
        Perform(EM_PASTESPECIAL, CF_RTF, 0);
        Perform(EM_SCROLLCARET, 0, 0);
    } else if (Perform(EM_CANPASTE, CF_TEXT, 0)) {
        Perform(WM_PASTE, 0, 0);
    } else if (Perform(EM_CANPASTE, 0, 0)) {
        Perform(EM_PASTESPECIAL, CF_RTF, 0);
    }
}

// Page edges in printer pixels become twips. For example, 4800 pixels at 600 dpi is 11520 twips,
// or 8 inches. The page is FPageRect unless that is empty, in which case it is the printer's full
// page.
void TXCustomRichEdit::Print(const String& Caption)
{
    HandleNeeded();
    TPrinter* P = Printer();
    P->SetTitle(Caption);
    P->BeginDoc();
    const Integer DpiX = P->GetDeviceCaps(LOGPIXELSX), DpiY = P->GetDeviceCaps(LOGPIXELSY);
    const TRect Page = FPageRect.IsEmpty() ? Rect(0, 0, P->PageWidth(), P->PageHeight()) : FPageRect;
    FORMATRANGE F;
    F.rcPage = { LONG(Int64(Page.Left) * 1440 / DpiX), LONG(Int64(Page.Top) * 1440 / DpiY),
        LONG(Int64(Page.Right) * 1440 / DpiX), LONG(Int64(Page.Bottom) * 1440 / DpiY) };
    F.DpiX = DpiX;
    F.DpiY = DpiY;
    F.chrg = { 0, -1 };
    const Integer Length = GetTextLength();
    // Any layout the control kept from an earlier range is dropped before the first page.
    Perform(EM_FORMATRANGE, 0, 0);
    try {
        for (;;) {
            F.hdc = F.hdcTarget = P->Canvas();
            F.rc = F.rcPage;
            // With rendering on, EM_FORMATRANGE answers the first character that did not fit, and
            // the next page starts there.
            const LRESULT Next = Perform(EM_FORMATRANGE, 1, LPARAM(&F));
            // A pass that took nothing ends the job too: the engine takes
            // a line taller than the page cut, so this is only the end.
            if (Next >= Length || Next <= F.chrg.cpMin)
                break;
            F.chrg.cpMin = LONG(Next);
            P->NewPage();
        }
    } catch (...) {
        // The cached layout is freed before the printer job is aborted and the exception goes on.
        Perform(EM_FORMATRANGE, 0, 0);
        P->Abort();
        throw;
    }
    Perform(EM_FORMATRANGE, 0, 0);
    P->EndDoc();
}

Integer TXCustomRichEdit::GetTextLength()
{
    GETTEXTLENGTHEX G;
    return Integer(Perform(EM_GETTEXTLENGTHEX, WPARAM(&G), 0));
}

TXSelectionTypes TXCustomRichEdit::SelectionKind()
{
    // An empty selection answers SEL_EMPTY, which is 0, so the set stays empty. Each kind's
    // ordinal is the bit position tested.
    TXSelectionTypes Kinds;
    if (!HandleAllocated())
        return Kinds;
    const LRESULT Bits = Perform(EM_SELECTIONTYPE, 0, 0);
    for (const TXSelectionType T : { stText, stObject, stMultiChar, stMultiObject })
        if (Bits & (LRESULT(1) << T))
            Kinds.Include(T);
    return Kinds;
}

String TXCustomRichEdit::GetTextRange(Integer Start, Integer End)
{
    // The extra place holds the terminator the control writes. An End before Start still allocates
    // one place.
    String S(size_t(std::max(End - Start, 0)) + 1, u'\0');
    TEXTRANGEW R;
    R.chrg = { LONG(Start), LONG(End) };
    R.lpstrText = S.data();
    S.resize(size_t(Perform(EM_GETTEXTRANGE, 0, LPARAM(&R))));
    return S;
}

void TXCustomRichEdit::Clear()
{
    // Embedded objects are closed before the text goes, and the control is marked unmodified
    // afterwards.
    CloseObjects();
    inherited::Clear();
    SetModified(false);
}

void TXCustomRichEdit::ToggleSelStyle(TFontStyle Style)
{
    // Effects is indexed by the style: bold, italic, underline, then strikeout. Without a rich
    // edit window behind the handle, nothing happens.
    static constexpr Cardinal Effects[] = { CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE, CFE_STRIKEOUT };
    HandleNeeded();
    if (TRichEditWindow* W = RichEditWindowOf(FHandle)) {
        // In one pass over the runs: shrinking a run character by character
        // until it is uniform costs the square of its length.
        W->Editor().ToggleSelStyle(Effects[Style]);
        SetModified(true);
        Invalidate();
        // Told as any other change, so the text's owner stores it.
        Change();
    }
}

void TXCustomRichEdit::SetRichText(const String& Text)
{
    // Rich text is 7-bit, so what is not ANSI is no RTF word: the text goes
    // in whole, and a character outside the ANSI page reads as itself.
    FLines->Clear();
    // Empty text only clears the control.
    if (Text.empty())
        return;
    const RawBytes Bytes(reinterpret_cast<const char*>(Text.data()), Text.size() * sizeof(Char));
    const AnsiString Ansi = StringToAnsi(Text);
    const bool Rtf = !PlainText() && LooksLikeRtf(Ansi.Bytes);
    TBytesStream Stream;
    Stream.Create();
    // If the text survives the ANSI round trip, its RTF is fed byte for byte as page 1252.
    if (Rtf && AnsiToString(Ansi) == Text) {
        Stream.WriteBuffer(Ansi.Bytes.data(), Int64(Ansi.Bytes.size()));
        Stream.SetPosition(0);
        FLines->LoadFromStream(&Stream, 1252);
        return;
    }
    Stream.WriteBuffer(Bytes.data(), Int64(Bytes.size()));
    Stream.SetPosition(0);
    if (Rtf) {
        // RTF holding characters beyond the page: each as \uN.
        String Escaped;
        for (Char C : Text)
            Escaped += C < 0x80 ? String(1, C) : u"\\u" + IntToStr(std::int16_t(C)) + u"?";
        const AnsiString E = StringToAnsi(Escaped);
        TBytesStream Rich;
        Rich.Create();
        Rich.WriteBuffer(E.Bytes.data(), Int64(E.Bytes.size()));
        Rich.SetPosition(0);
        FLines->LoadFromStream(&Rich, 1252);
        return;
    }
    // Text that is not RTF, or any text on a plain control, loads as UTF-16 plain text, with plain
    // mode on only for the load.
    const bool Keep = PlainText();
    SetPlainText(true);
    try {
        FLines->LoadFromStream(&Stream, 1200);
    } catch (...) {
        SetPlainText(Keep);
        throw;
    }
    SetPlainText(Keep);
}

String TXCustomRichEdit::GetRichText()
{
    TBytesStream Stream;
    Stream.Create();
    // Rich output ignores the encoding, and plain output uses page 1252. The bytes are read back
    // as ANSI up to the stream's size, and trailing zero characters are dropped.
    FLines->SaveToStream(&Stream, PlainText() ? 1252 : 0);
    const auto& B = Stream.Bytes();
    String S = AnsiToString(std::string_view(reinterpret_cast<const char*>(B.data()), size_t(Stream.Size())));
    while (!S.empty() && S.back() == 0)
        S.pop_back();
    return S;
}

// ---- renders

bool TXRichEdit::RenderToBitmap(TBitmap* Bitmap, Integer Width, Integer Height, Integer LeftMargin, Integer TopMargin,
    Integer RightMargin, Integer BottomMargin)
{
    // A width or height below 1 means the client's size.
    if (Width < 1)
        Width = ClientWidth();
    if (Height < 1)
        Height = ClientHeight();
    const Integer DpiX = ScreenDpi(LOGPIXELSX), DpiY = ScreenDpi(LOGPIXELSY);
    FORMATRANGE F;
    F.rcPage = { 0, 0, ToTwips(Width, DpiX), ToTwips(Height, DpiY) };
    F.rc = { ToTwips(LeftMargin, DpiX), ToTwips(TopMargin, DpiY), F.rcPage.right - ToTwips(RightMargin, DpiX),
        F.rcPage.bottom - ToTwips(BottomMargin, DpiY) };
    F.chrg = { 0, -1 };
    F.hdc = F.hdcTarget = nullptr;
    F.DpiX = DpiX;
    F.DpiY = DpiY;
    // Measured first, for the bitmap's height; the page measured is then
    // drawn straight on the bitmap, as it was laid out.
    const RECT Area = F.rc;
    // With no DC and rendering off, EM_FORMATRANGE only measures. It answers the first character
    // that did not fit and moves rc.bottom up to the bottom of what was laid out.
    const LRESULT Last = Perform(EM_FORMATRANGE, 0, LPARAM(&F));
    Bitmap->Canvas()->Brush()->SetColor(Color());
    Bitmap->Canvas()->Brush()->SetStyle(bsSolid);
    // When nothing was laid out, or the control is empty, the bitmap is given zero height and the
    // call answers true.
    if (Last < 1 || GetTextLength() == 0) {
        Perform(EM_FORMATRANGE, 0, 0);
        Bitmap->SetSize(Width, 0);
        return true;
    }
    const bool All = Last >= GetTextLength();
    // The bitmap's height is the measured bottom converted to pixels, not the Height argument.
    const Integer Bottom = TwipsToPixels(F.rc.bottom, DpiY);
    // Filled whole as it is sized. The bitmap's memory serves again while
    // it holds the picture: a text rendered at each new width into the
    // same bitmap writes over pages it has touched before.
    const TPixelFormat Format = Bitmap->PixelFormat();
    if (Format == pf24bit || Format == pf32bit)
        Bitmap->ReuseFilled(Format, Width, Bottom, Color());
    else {
        Bitmap->SetSize(Width, Bottom);
        Bitmap->Canvas()->FillRect(Rect(0, 0, Width, Bottom));
    }
    // The margins are restored, since the measuring pass changed rc.bottom.
    F.rc = Area;
    F.hdc = F.hdcTarget = Bitmap->Canvas();
    Perform(EM_FORMATRANGE, 1, LPARAM(&F));
    Perform(EM_FORMATRANGE, 0, 0);
    // The answer is true only when the whole text fitted on the one page.
    return All;
}

void TXRichEdit::HoldRichText(const String& Text)
{
    // The text is not reloaded when the window exists, holds this same text, and has not been
    // edited since.
    if (HandleAllocated() && Text == FHeldText && !Modified())
        return;
    // The held text is cleared first, so a failing SetRichText cannot leave a stale match behind.
    FHeldText.clear();
    SetRichText(Text);
    SetModified(false);
    FHeldText = Text;
}

// Height is both input and output. On return it holds the laid-out height in pixels, or 0 when
// nothing was laid out.
bool TXRichEdit::RenderToMetafile(TMetafile* Metafile, Integer Width, Integer& Height, Integer LeftMargin,
    Integer TopMargin, Integer RightMargin, Integer BottomMargin)
{
    if (Width < 1)
        Width = ClientWidth();
    if (Height < 1)
        Height = ClientHeight();
    const Integer DpiX = ScreenDpi(LOGPIXELSX), DpiY = ScreenDpi(LOGPIXELSY);
    Metafile->Clear();
    Metafile->SetSize(Width, Height);
    FORMATRANGE F;
    F.rcPage = { 0, 0, ToTwips(Width, DpiX), ToTwips(Height, DpiY) };
    F.rc = { ToTwips(LeftMargin, DpiX), ToTwips(TopMargin, DpiY), F.rcPage.right - ToTwips(RightMargin, DpiX),
        F.rcPage.bottom - ToTwips(BottomMargin, DpiY) };
    F.chrg = { 0, -1 };
    LRESULT Last = 0;
    {
        TOwnedPtr<TMetafileCanvas> Canvas = MakeOwned<TMetafileCanvas>(Metafile);
        Canvas->Brush()->SetStyle(bsClear);
        F.hdc = F.hdcTarget = Canvas.get();
        F.DpiX = DpiX;
        F.DpiY = DpiY;
        Last = Perform(EM_FORMATRANGE, 1, LPARAM(&F));
        Perform(EM_FORMATRANGE, 0, 0);
    }
    if (Last < 1 || GetTextLength() == 0) {
        Metafile->SetSize(Width, 0);
        Height = 0;
        return true;
    }
    Height = TwipsToPixels(F.rc.bottom, DpiY);
    Metafile->SetSize(Width, Height);
    // True means the whole text fitted into Height.
    return Last >= GetTextLength();
}

namespace {

// Builds a hidden edit, lets Fill put the text in, renders, and frees the edit. Any exception
// frees the edit and answers false.
template<class TFill>
bool RenderWith(TWinControl* Owner, TBitmap* Bitmap, Integer Width, Integer Height, Integer L, Integer T, Integer R,
    Integer B, TFill Fill)
{
    TXRichEdit* Edit = nullptr;
    try {
        Edit = NewRenderEdit(Owner, Width);
        Fill(Edit);
        const bool Ok = Edit->RenderToBitmap(Bitmap, Width, Height, L, T, R, B);
        FreeAndNil(Edit);
        return Ok;
    } catch (...) {
        FreeAndNil(Edit);
        return false;
    }
}

}

// The control is hidden and parented to Owner, sized Width by 600, and given a white background.
// Its notifications are turned off once the window exists.
TXRichEdit* NewRenderEdit(TWinControl* Owner, Integer Width)
{
    auto* Edit = New<TXRichEdit>(Owner);
    try {
        Edit->SetVisible(false);
        Edit->SetParent(Owner);
        Edit->SetBounds(0, 0, Width, 600);
        Edit->SetColor(0xFFFFFF);
        // Nobody listens to this window: without the notifications a loaded
        // text is not laid out once more for a size request nobody reads.
        Edit->HandleNeeded();
        Edit->Perform(EM_SETEVENTMASK, 0, 0);
    } catch (...) {
        Edit->Free();
        throw;
    }
    return Edit;
}

// The edit can be reused across calls. HoldRichText skips the reload when the same text comes
// again unedited. Any exception answers false, and the edit stays the caller's to free.
bool RenderRichTextWith(TXRichEdit* Edit, const String& Text, TBitmap* Bitmap, Integer Width, Integer Height,
    Integer LeftMargin, Integer TopMargin, Integer RightMargin, Integer BottomMargin)
{
    try {
        Edit->SetBounds(0, 0, Width, 600);
        Edit->HoldRichText(Text);
        return Edit->RenderToBitmap(Bitmap, Width, Height, LeftMargin, TopMargin, RightMargin, BottomMargin);
    } catch (...) {
        return false;
    }
}

bool RenderRichTextToBitmap(TWinControl* Owner, const String& Text, TBitmap* Bitmap, Integer Width, Integer Height,
    Integer LeftMargin, Integer TopMargin, Integer RightMargin, Integer BottomMargin)
{
    return RenderWith(Owner, Bitmap, Width, Height, LeftMargin, TopMargin, RightMargin, BottomMargin,
        [&](TXRichEdit* E) { E->SetRichText(Text); });
}

bool RenderRichStreamToBitmap(TWinControl* Owner, TStream* Stream, TBitmap* Bitmap, Integer Width, Integer Height,
    Integer LeftMargin, Integer TopMargin, Integer RightMargin, Integer BottomMargin)
{
    return RenderWith(Owner, Bitmap, Width, Height, LeftMargin, TopMargin, RightMargin, BottomMargin,
        [&](TXRichEdit* E) {
            // The stream is read from its start. Encoding 0 lets LoadFromStream detect the
            // encoding from the head bytes.
            Stream->SetPosition(0);
            E->Lines()->LoadFromStream(Stream, 0);
        });
}
