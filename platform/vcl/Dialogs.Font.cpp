/*
 * Builds the font dialog's own form and checks its text answer, which is the font size as decimal
 * digits. Families gives the fontconfig family names, sorted without regard to case and with
 * case-only duplicates dropped. ExecuteFallback fills a TDialogForm with a family list, a size
 * edit with arrows, an owner-drawn colour list, four style boxes and a sample label. Each change
 * runs an Update closure that copies the fields into a working TFont, which the sample draws in.
 * On OK, Accept checks the size and writes it to FFont. The working font is then copied into
 * FFont, keeping the accepted size.
 */
#include "platform/gdi/Font.h"
#include "platform/gdi/FontFaces.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsDetail.h"
#include "platform/vcl/ExtCtrls.h"
#include <algorithm>
#include <cstdlib>

using namespace DialogsDetail;

X_REGISTER_CLASS(TFontDialog)

namespace {

// The largest size a font's height holds (points at 96 dpi).
constexpr Integer MaxPointSize = 1638;

// One entry of the colour list: the text shown for it and the colour it selects.
struct TNamedColor {
    const char16_t* Name;
    TColor Color;
};
// The sixteen colours a font dialog offers, 0x00BBGGRR.
constexpr TNamedColor FontColors[] = { { u"Black", 0x000000 }, { u"Maroon", 0x000080 }, { u"Green", 0x008000 },
    { u"Olive", 0x008080 }, { u"Navy", 0x800000 }, { u"Purple", 0x800080 }, { u"Teal", 0x808000 },
    { u"Gray", 0x808080 }, { u"Silver", 0xC0C0C0 }, { u"Red", 0x0000FF }, { u"Lime", 0x00FF00 },
    { u"Yellow", 0x00FFFF }, { u"Blue", 0xFF0000 }, { u"Fuchsia", 0xFF00FF }, { u"Aqua", 0xFFFF00 },
    { u"White", 0xFFFFFF } };

} // namespace

// FFont is made here, and every other method in this file dereferences it, so Create must run
// before any of them.
void TFontDialog::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FFont = MakeOwned<TFont>();
}

TFontDialog::TFontDialog() = default;
TFontDialog::~TFontDialog() = default;

// Value's properties are copied into the dialog's own font, so the caller keeps Value and FFont
// stays the dialog's.
void TFontDialog::SetFont(TFont* Value)
{
    FFont->Assign(Value);
}

// Sorting with CompareText puts names that differ only in case next to each other, so unique with
// SameText drops all but one of them; for example "Sans" and "sans" leave one entry. std::sort is
// not stable, so which spelling survives is not fixed.
std::vector<String> TFontDialog::Families()
{
    std::vector<String> Names = FontFamilyNames();
    std::sort(Names.begin(), Names.end(), [](const String& A, const String& B) { return CompareText(A, B) < 0; });
    Names.erase(std::unique(Names.begin(), Names.end(),
                    [](const String& A, const String& B) { return SameText(A, B); }),
        Names.end());
    return Names;
}

String TFontDialog::FallbackText() const
{
    return IntToStr(FFont->Size());
}

// Trims the answer, then requires one to four ASCII digits, so "+12", "1.5" and "12pt" are
// refused. The range is max(FMinFontSize, 1) up to FMaxFontSize capped at MaxPointSize, or up to
// MaxPointSize when FMaxFontSize is zero or less. With both limits 0, "2000" is refused and "14"
// sets the size. A refused answer leaves FFont untouched.
bool TFontDialog::Accept(const String& Answer)
{
    const std::string T = StringToUTF8(Trim(Answer));
    if (T.empty() || T.size() > 4 || T.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const Integer Size = Integer(std::strtol(T.c_str(), nullptr, 10));
    const Integer Low = std::max<Integer>(FMinFontSize, 1);
    const Integer High = FMaxFontSize > 0 ? std::min(FMaxFontSize, MaxPointSize) : MaxPointSize;
    if (Size < Low || Size > High)
        return false;
    FFont->SetSize(Size);
    return true;
}

bool TFontDialog::ExecuteFallback()
{
    // Positions and sizes here are at 96 dpi; TDialogForm scales them with Px.
    TDialogForm Dialog(Title().empty() ? String(u"Font") : Title(), 400, 250);
    Dialog.AddLabel(u"Font:", 12, 14);
    TComboBox* Family = Dialog.AddList(u"Family", 80, 10, 308);
    Family->SetDropDownCount(12);
    Dialog.AddLabel(u"Size:", 12, 46);
    TEdit* Size = Dialog.AddEdit(u"Size", 80, 42, 50);
    Size->SetNumbersOnly(true);
    Size->SetMaxLength(4);
    Dialog.AddLabel(u"Colour:", 164, 46);
    TComboBox* Color = Dialog.AddList(u"Color", 220, 42, 168);
    Color->SetStyle(csOwnerDrawFixed);
    TCheckBox* Bold = Dialog.AddCheck(u"Bold", u"Bold", 12, 76, 90);
    TCheckBox* Italic = Dialog.AddCheck(u"Italic", u"Italic", 104, 76, 90);
    TCheckBox* Underline = Dialog.AddCheck(u"Underline", u"Underline", 196, 76, 100);
    TCheckBox* StrikeOut = Dialog.AddCheck(u"StrikeOut", u"Strikeout", 298, 76, 100);
    auto* Frame = New<TBevel>(Dialog.Form());
    Frame->SetParent(Dialog.Form());
    Frame->SetShape(bsFrame);
    Frame->SetBounds(Dialog.Px(12), Dialog.Px(106), Dialog.Px(376), Dialog.Px(96));
    auto* Sample = Dialog.AddLabel(u"AaBbYyZz", 12, 108);
    Sample->SetName(u"Sample");
    Sample->SetAutoSize(false);
    Sample->SetAlignment(taCenter);
    Sample->SetLayout(tlCenter);
    Sample->SetTransparent(true);
    Sample->SetBounds(Dialog.Px(14), Dialog.Px(108), Dialog.Px(372), Dialog.Px(92));

    // The font's own family is offered even when fontconfig does not list
    // it (a stored name it resolves to another face).
    std::vector<String> Names = Families();
    // The missing name goes in at its sorted place, using the same comparison as Families, so the
    // list stays ordered and the following loop can select it.
    if (std::none_of(Names.begin(), Names.end(), [this](const String& N) { return SameText(N, FFont->Name()); }))
        Names.insert(std::lower_bound(Names.begin(), Names.end(), FFont->Name(),
                         [](const String& A, const String& B) { return CompareText(A, B) < 0; }),
            FFont->Name());
    // Only one entry matches the font's name without regard to case, because the name was inserted
    // only when none matched, so one item ends up selected.
    for (const String& N : Names) {
        const Integer Index = Family->Items()->Add(N);
        if (SameText(N, FFont->Name()))
            Family->SetItemIndex(Index);
    }
    // Colors runs parallel to the list items: item i shows and selects Colors[i], including a
    // Custom entry appended below.
    std::vector<TColor> Colors;
    for (const TNamedColor& C : FontColors) {
        Colors.push_back(C.Color);
        Color->Items()->Add(C.Name);
    }
    // ColorToRGB turns the font colour into plain RGB before the search. A colour that is not
    // among the sixteen is appended as "Custom", so the list can always show the current colour.
    const TColor Start = ColorToRGB(FFont->Color());
    auto Found = std::find(Colors.begin(), Colors.end(), Start);
    if (Found == Colors.end()) {
        Colors.push_back(Start);
        Color->Items()->Add(u"Custom");
        Found = Colors.end() - 1;
    }
    Color->SetItemIndex(Integer(Found - Colors.begin()));
    TComboBox* ColorBox = Color;
    // The handler holds its own copy of Colors. It fills the row, then draws a swatch twice as
    // wide as it is high. For a 17-pixel row, Side is 13, so the swatch is 26 by 13 at (2, 2) and
    // the text starts 34 pixels in.
    Color->OnDrawItem = [ColorBox, Colors](TWinControl*, Integer Index, TRect R, TOwnerDrawState State) {
        TCanvas* C = ColorBox->Canvas();
        const bool Sel = State.Contains(odSelected);
        C->Brush()->SetColor(Sel ? clHighlight : clWindow);
        C->FillRect(R);
        const Integer Side = R.Height() - 4;
        C->Brush()->SetColor(Colors[size_t(Index)]);
        C->Pen()->SetColor(clBlack);
        C->Rectangle(Rect(R.Left + 2, R.Top + 2, R.Left + 2 + Side * 2, R.Top + 2 + Side));
        DrawControlText(C, ColorBox->Items()->Strings(Index), { R.Left + 8 + Side * 2, R.Top, R.Right, R.Bottom },
            Sel ? clHighlightText : clWindowText);
    };
    Size->SetText(IntToStr(FFont->Size()));
    // The arrows step between 1 and MaxPointSize only; the dialog's own minimum and maximum are
    // applied by Accept when OK is pressed.
    Dialog.AddArrows(Size, 1, MaxPointSize);
    const TFontStyles Style = FFont->Style();
    Bold->SetChecked(Style & StyleBit(fsBold));
    Italic->SetChecked(Style & StyleBit(fsItalic));
    Underline->SetChecked(Style & StyleBit(fsUnderline));
    StrikeOut->SetChecked(Style & StyleBit(fsStrikeOut));

    // What the form shows as a font; the sample draws in it.
    TOwnedPtr<TFont> Chosen = MakeOwned<TFont>();
    Chosen->Assign(FFont.get());
    TFont* Work = Chosen.get();
    // Text that is not one to four digits leaves Work's previous size in place, so the sample
    // keeps its last good size while typing. Digits are clamped, so "0" shows as 1.
    auto Update = [=] {
        if (Family->ItemIndex() >= 0)
            Work->SetName(Family->Items()->Strings(Family->ItemIndex()));
        const std::string T = StringToUTF8(Size->Text());
        if (!T.empty() && T.size() <= 4 && T.find_first_not_of("0123456789") == std::string::npos)
            Work->SetSize(std::clamp<Integer>(Integer(std::strtol(T.c_str(), nullptr, 10)), 1, MaxPointSize));
        Work->SetStyle((Bold->Checked() ? StyleBit(fsBold) : 0) | (Italic->Checked() ? StyleBit(fsItalic) : 0) |
            (Underline->Checked() ? StyleBit(fsUnderline) : 0) | (StrikeOut->Checked() ? StyleBit(fsStrikeOut) : 0));
        if (Color->ItemIndex() >= 0)
            Work->SetColor(Colors[size_t(Color->ItemIndex())]);
        // The sample shows the size as the screen shows it.
        Sample->Font()->Assign(Work);
        // The point size is converted to a negative pixel height for the screen's dpi. For
        // example, 12 points at 96 dpi gives a height of -16.
        Sample->Font()->SetHeight(-MulDiv(Work->Size(), GetScreenDeviceCaps(LOGPIXELSY), 72));
        Sample->Invalidate();
    };
    Update();
    Family->OnChange = [Update](TObject*) { Update(); };
    Color->OnChange = [Update](TObject*) { Update(); };
    Size->OnChange = [Update](TObject*) { Update(); };
    for (TCheckBox* Check : { Bold, Italic, Underline, StrikeOut })
        Check->OnClick = [Update](TObject*) { Update(); };
    Dialog.Form()->SetActiveControl(Family);

    Dialog.AddButtons();
    // Runs on each OK. A refused size puts focus back in the size edit, and Run shows the form
    // again.
    auto Valid = [&] {
        if (!Accept(Size->Text())) {
            Dialog.Form()->SetActiveControl(Size);
            return false;
        }
        return true;
    };
    // Accept has set the size already when the form closes with OK; the
    // rest comes from the form.
    const Integer OldSize = FFont->Size();
    // A cancelled run puts the size back, so FFont leaves as it came in.
    if (!Dialog.Run(Size, Valid)) {
        FFont->SetSize(OldSize);
        return false;
    }
    // The size Accept stored is read before Update, because Update does not trim. With " 14"
    // typed, Accept stores 14, but Update's digit check fails and Work keeps its old size. SetSize
    // below puts 14 back.
    const Integer NewSize = FFont->Size();
    // What the fields hold now, whether or not their events ran.
    Update();
    FFont->Assign(Work);
    FFont->SetSize(NewSize);
    return true;
}
