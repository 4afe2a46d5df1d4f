/*
 * Three linked font combo boxes. The name box lists the screen fonts and, through free-notified
 * links, hands each chosen name to a size box and a charset box. Those boxes refill from the faces
 * the platform enumerates for that name. Each refill keeps the previous choice while it is still
 * listed, then fires OnClick once.
 */
#include "framework/graphics/XSpark.VCL.Fonts.h"
#include "platform/gdi/Charsets.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/FontFaces.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Forms.h"
#include <algorithm>
#include <cmath>
#include <cstdint>

X_REGISTER_CLASS(TXFontComboBox)
X_REGISTER_CLASS(TXFontSizeComboBox)
X_REGISTER_CLASS(TXFontCharsetComboBox)

X_PUBLISHED(TXFontComboBox)
{
    X_PROP(FontSize, FontSize, SetFontSize);
    X_PROP(FontCharset, FontCharset, SetFontCharset);
}

X_PUBLISHED(TXFontCharsetComboBox)
{
    X_PROP(AddDefaultCharset, AddDefaultCharset, SetAddDefaultCharset).Default(false);
    X_PROP(DefaultCharsetCaption, DefaultCharsetCaption, SetDefaultCharsetCaption);
}

namespace {

// The sizes an outline face offers.
constexpr const char16_t* ScalableSizes[] = { u"8", u"9", u"10", u"11", u"12", u"14", u"16", u"18", u"20", u"22", u"24",
    u"26", u"28", u"36", u"48", u"72" };

TObject* CharsetObject(Byte Charset)
{
    // The charset byte rides in the item's object pointer; Charsets casts it back.
    return reinterpret_cast<TObject*>(intptr_t(Charset));
}

// After a refill: Index selected (its text shown even when the line at
// the old index was the same number), then OnClick once.
void SelectAfterRefill(TCustomComboBox* Box, Integer Index)
{
    // Clearing first makes the box take Index anew even when it has not changed, so the shown text
    // matches the new line.
    Box->SetItemIndex(-1);
    Box->SetItemIndex(Index);
    if (Box->OnClick)
        Box->Click();
}

} // namespace

// ---- TXFontComboBox ----

void TXFontComboBox::Loaded()
{
    inherited::Loaded();
    SetStyle(csDropDownList);
    // At design time the list stays empty; at run time it copies the screen's fonts.
    if (ComponentState().Contains(csDesigning))
        Items()->Clear();
    else
        Items()->Assign(Screen->Fonts());
}

void TXFontComboBox::SetFontName(const String& Name)
{
    if (Name == FFontName)
        return;
    Integer Index = Items()->IndexOf(Name);
    // A name that is not listed is tried again as the family the platform resolves it to; if
    // neither is found nothing is selected and the stored name is empty.
    if (Index < 0 && !Name.empty())
        Index = Items()->IndexOf(DrawingFamily(Name));
    SetItemIndex(Index);
    FFontName = Index >= 0 ? Items()->Strings(Index) : String();
    TellLinked(Text());
}

String TXFontComboBox::DrawingFamily(const String& Name)
{
    // Only the last name asked is cached, so the same name twice in a row builds no second font.
    if (Name != FStandInFor) {
        TOwnedPtr<TFont> Font(MakeOwned<TFont>());
        Font->SetName(Name);
        FStandIn = Font->ResolvedFamily();
        FStandInFor = Name;
    }
    return FStandIn;
}

void TXFontComboBox::SetFontSize(TXFontSizeComboBox* Value)
{
    if (Value == FFontSize)
        return;
    // The old box stops telling this one when it is freed; the new one will, so Notification can
    // drop the pointer.
    if (FFontSize)
        FFontSize->RemoveFreeNotification(this);
    FFontSize = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TXFontComboBox::SetFontCharset(TXFontCharsetComboBox* Value)
{
    if (Value == FFontCharset)
        return;
    if (FFontCharset)
        FFontCharset->RemoveFreeNotification(this);
    FFontCharset = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TXFontComboBox::Change()
{
    // The linked boxes' OnClick may free this box; inherited Change, and with it OnChange, runs
    // only if it survived.
    TLifeWatch Watch(LifeMark());
    FFontName = Text();
    TellLinked(FFontName);
    if (!Watch.Freed())
        inherited::Change();
}

void TXFontComboBox::TellLinked(const String& Name)
{
    // A linked box's OnClick may free this box or the other linked one.
    TLifeWatch Watch(LifeMark());
    if (FFontSize)
        FFontSize->SetFontName(Name);
    // If this box was freed while the size box refilled, the charset box is left alone.
    if (!Watch.Freed() && FFontCharset)
        FFontCharset->SetFontName(Name);
}

void TXFontComboBox::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FFontSize)
        FFontSize = nullptr;
    if (AComponent == FFontCharset)
        FFontCharset = nullptr;
}

// ---- TXFontSizeComboBox ----

void TXFontSizeComboBox::Loaded()
{
    inherited::Loaded();
    Items()->Clear();
}

void TXFontSizeComboBox::SetFontName(const String& Name)
{
    FFontName = Name;
    Refill();
}

Integer TXFontSizeComboBox::Size() const
{
    Integer Points = 0;
    // Text that is not a number, or lies outside 1 to MaxFontPoints, gives 0, so "abc" and "0"
    // both give 0.
    if (!TryStrToInt(Text(), Points) || Points < 1 || Points > MaxFontPoints)
        return 0;
    return Points;
}

void TXFontSizeComboBox::Refill()
{
    const String Shown = Text();
    // A DPI of at least 1 keeps the points conversion from dividing by zero.
    const Integer Dpi = std::max(Screen->PixelsPerInch(), 1);
    TStrings* Lines = Items();
    Lines->BeginUpdate();
    Lines->Clear();
    if (!FFontName.empty())
        EnumFontFaces(FFontName, [&](const TFontFace& Face) {
            if (Face.Scalable()) {
                // Clearing drops sizes that an earlier bitmap face added, so an outline face
                // leaves only the fixed list.
                Lines->Clear();
                for (const char16_t* Size : ScalableSizes)
                    Lines->Add(Size);
                return false;
            }
            for (double Pixels : Face.PixelSizes()) {
                // A size no character format can hold is no choice.
                const double Rounded = std::nearbyint(Pixels * 72 / Dpi);
                if (!(Rounded >= 1 && Rounded <= MaxFontPoints))
                    continue;
                // For example, 13 pixels at 96 pixels per inch is 9.75 points, listed as 10.
                const Integer Points = Integer(Rounded);
                Integer At = 0;
                // Inserting before the first size that is not smaller keeps the list ascending and
                // skips a size already there: with 8 and 12 listed, 10 goes in at index 1.
                while (At < Lines->Count() && StrToInt(Lines->Strings(At)) < Points)
                    ++At;
                if (At == Lines->Count() || StrToInt(Lines->Strings(At)) != Points)
                    Lines->Insert(At, IntToStr(Points));
            }
            return true;
        });
    Lines->EndUpdate();
    // A shown size missing from the new list leaves nothing selected.
    SelectAfterRefill(this, Lines->IndexOf(Shown));
}

// ---- TXFontCharsetComboBox ----

void TXFontCharsetComboBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FDefaultCharsetCaption = u"(Default)";
}

void TXFontCharsetComboBox::Loaded()
{
    inherited::Loaded();
    Items()->Clear();
}

void TXFontCharsetComboBox::SetFontName(const String& Name)
{
    FFontName = Name;
    Refill();
}

void TXFontCharsetComboBox::SetAddDefaultCharset(bool Value)
{
    if (Value == FAddDefaultCharset)
        return;
    FAddDefaultCharset = Value;
    Refill();
}

Byte TXFontCharsetComboBox::Charsets(Integer Index) const
{
    if (Index < 0)
        return DEFAULT_CHARSET;
    return Byte(reinterpret_cast<intptr_t>(Items()->Objects(Index)));
}

Integer TXFontCharsetComboBox::IndexOfCharset(Integer Charset) const
{
    for (Integer I = 0; I < Items()->Count(); ++I)
        if (Charsets(I) == Charset)
            return I;
    return -1;
}

void TXFontCharsetComboBox::SetCharset(Byte Value)
{
    SetItemIndex(IndexOfCharset(Value));
}

void TXFontCharsetComboBox::Refill()
{
    // -1 for no selection matches no listed byte, so the first line is chosen afterwards.
    const Integer Kept = ItemIndex() >= 0 ? Charsets(ItemIndex()) : -1;
    TStrings* Lines = Items();
    Lines->BeginUpdate();
    Lines->Clear();
    if (!FFontName.empty())
        EnumFontFaces(FFontName, [&](const TFontFace& Face) {
            for (const TCharsetInfo& Info : CharsetTable()) {
                // A charset is listed once across all faces of the name, and the Mac charset is
                // never listed.
                if (Info.Charset == MAC_CHARSET || IndexOfCharset(Info.Charset) >= 0 || !Face.HasCharset(Info.Charset))
                    continue;
                Integer At = 0;
                // Lines stay in case-insensitive order of script name.
                while (At < Lines->Count() && AnsiCompareText(Lines->Strings(At), Info.Script) < 0)
                    ++At;
                Lines->InsertObject(At, Info.Script, CharsetObject(Info.Charset));
            }
            return true;
        });
    if (FAddDefaultCharset)
        Lines->AddObject(FDefaultCharsetCaption, CharsetObject(DEFAULT_CHARSET));
    Lines->EndUpdate();
    const Integer Index = IndexOfCharset(Kept);
    // The kept charset if it is still listed, else the first line, else nothing.
    SelectAfterRefill(this, Index >= 0 ? Index : Lines->Count() > 0 ? 0 : -1);
}
