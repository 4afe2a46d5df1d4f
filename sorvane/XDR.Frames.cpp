/*
 * Base frame for the wizard's pages, plus a radio-like choice button and a word lookup. A
 * TXDRFrameEngineScope that is alive while a frame is set up hands its engine to the frame's
 * InitFrame through a thread-local. Frames are laid out at 96 ppi and scaled to the screen after
 * construction, and their padding is scaled on each alignment. A choice button unchecks its
 * sibling choice buttons and paints its own round mark.
 */
#include "sorvane/XDR.Frames.h"
#include "core/XSpark.Lg.h"
#include "vcl/Forms.h"
#include "win/Metrics.h"
#include <algorithm>
#include <cmath>
#include <vector>

X_REGISTER_CLASS(TXCustomDRFrame)

namespace {
// Because it is thread-local, frames set up on different threads each see only their own thread's
// scope.
thread_local TXDREngine* CreationEngine = nullptr;
}

// The outer engine is kept so that scopes nest. The destructor restores it, and with no scope
// alive, Current is nullptr.
TXDRFrameEngineScope::TXDRFrameEngineScope(TXDREngine* Engine) : FOuter(CreationEngine)
{
    CreationEngine = Engine;
}

TXDRFrameEngineScope::~TXDRFrameEngineScope()
{
    CreationEngine = FOuter;
}

TXDREngine* TXDRFrameEngineScope::Current()
{
    return CreationEngine;
}

void TXCustomDRFrame::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The design size is 624 × 356 at 96 ppi; AfterConstruction scales it.
    SetBounds(0, 0, 624, 356);
    SetPadding(8, 12, 8, 8);
}

void TXCustomDRFrame::SetPadding(Integer Left, Integer Top, Integer Right, Integer Bottom)
{
    // The realign applies the new padding at once.
    FPadding = Rect(Left, Top, Right, Bottom);
    Realign();
}

void TXCustomDRFrame::AlignControls(TControl* AControl, TRect& Rect)
{
    const Integer Ppi = Screen->PixelsPerInch();
    // Padding is held in 96-ppi units. At 144 ppi, 8 becomes 12 and 12 becomes 18.
    Rect.Left += MulDiv(FPadding.Left, Ppi, 96);
    Rect.Top += MulDiv(FPadding.Top, Ppi, 96);
    Rect.Right -= MulDiv(FPadding.Right, Ppi, 96);
    Rect.Bottom -= MulDiv(FPadding.Bottom, Ppi, 96);
    inherited::AlignControls(AControl, Rect);
}

void TXCustomDRFrame::InitFrame()
{
    inherited::InitFrame();
    // The engine is read only here, so a frame initialised outside any scope gets nullptr.
    FEngine = TXDRFrameEngineScope::Current();
}

void TXCustomDRFrame::AfterConstruction()
{
    inherited::AfterConstruction();
    // Skipped in the designer, so the design keeps its 96-ppi size.
    if (!ComponentState().Contains(csDesigning))
        ScaleBy(Screen->PixelsPerInch(), 96);
}

X_REGISTER_CLASS(TXDRChoiceButton)

void TXDRChoiceButton::Choose()
{
    // Only choice buttons under the same parent form a group.
    if (TWinControl* Parent = this->Parent()) {
        for (Integer I = 0; I < Parent->ControlCount(); ++I)
            if (auto* Other = dynamic_cast<TXDRChoiceButton*>(Parent->Controls(I)); Other && Other != this)
                Other->SetChecked(false);
    }
    SetChecked(true);
}

void TXDRChoiceButton::Toggle()
{
    // A checked choice stays checked: another one is chosen instead.
    if (!Checked())
        Choose();
}

void TXDRChoiceButton::Paint()
{
    TCanvas* C = Canvas();
    const TRect R = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(R);
    // The mark is 13 pixels at 96 ppi, 26 at 192.
    const Integer Box = MulDiv(13, Screen->PixelsPerInch(), 96);
    C->Font()->Assign(Font());
    // The mark stands by the caption's first line, which starts at the top
    // when the caption wraps and is centred when it fits on one.
    TRect Text { R.Left + Box + 4, R.Top, R.Right, R.Bottom };
    TRect Measured = Text;
    // DT_CALCRECT only measures, so Measured gets the height of the wrapped caption.
    C->DrawText(Caption(), Measured, DT_WORDBREAK | DT_LEFT | DT_CALCRECT);
    const Integer Line = C->TextHeight(u"Ag");
    // With R 20 high and one 13-pixel line, the text starts 3 lower. A caption taller than R
    // starts at the top.
    Text.Top += std::max<Integer>(0, (R.Height() - Measured.Height()) / 2);
    const Integer Top = Text.Top + (Line - Box) / 2;
    auto Circle = [&](double Cx, double Cy, double Radius) {
        std::vector<TPoint> Points;
        // The 24 vertices, each rounded to a pixel, stand in for a circle.
        for (Integer I = 0; I < 24; ++I) {
            const double A = I * 2 * M_PI / 24;
            Points.push_back({ Integer(std::lround(Cx + Radius * std::cos(A))),
                Integer(std::lround(Cy + Radius * std::sin(A))) });
        }
        C->Polygon(Points);
    };
    // Box 13 gives a centre and radius of 6, so the ring covers pixels 0 to 12.
    const double Centre = (Box - 1) / 2.0;
    C->Pen()->SetColor(Enabled() ? clGrayText : clBtnShadow);
    C->Brush()->SetColor(Enabled() ? clWindow : clBtnFace);
    Circle(R.Left + Centre, Top + Centre, Centre);
    if (Checked()) {
        C->Pen()->SetColor(clWindowText);
        C->Brush()->SetColor(clWindowText);
        // The inner dot's radius is Box / 5, 2.6 for a 13-pixel box.
        Circle(R.Left + Centre, Top + Centre, Box / 5.0);
    }
    C->Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
    // A clear brush keeps the caption from painting a background over the fill; the brush is made
    // solid again afterwards.
    C->Brush()->SetStyle(bsClear);
    C->DrawText(Caption(), Text, DT_WORDBREAK | DT_LEFT);
    C->Brush()->SetStyle(bsSolid);
}

String DRWord(Cardinal Id)
{
    // Without an Lg() object, every word is the empty string.
    return Lg() ? Lg()->GetWord(Id) : String();
}
