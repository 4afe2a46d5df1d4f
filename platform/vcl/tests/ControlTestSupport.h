// Controls and a form for the control tests, on the headless presenter and
// a manual clock. Input goes in through the same router as the screen's.
#pragma once
#include "platform/gdi/PngImage.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "platform/win/Presenter.h"
#include "platform/win/WindowPlacement.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ControlTests {

// A windowed control that fills its client area with its colour, takes the
// focus when pressed and counts its paints.
class TProbePanel : public TCustomControl {
    X_CLASS_TEMPLATE(TProbePanel, TCustomControl, u"TProbePanel")
public:
    void Create(TComponent* AOwner) override
    {
        inherited::Create(AOwner);
        FControlStyle.Include(csAcceptsControls);
        SetTabStop(true);
    }
    Integer Paints = 0;
    // Logged on every paint: the part of the window that was painted.
    std::vector<TRect> PaintedClips;

protected:
    void Paint() override
    {
        ++Paints;
        PaintedClips.push_back(Canvas()->ClipRect());
        Canvas()->Brush()->SetColor(FColor);
        Canvas()->FillRect(ClientRect());
    }
};

// A graphic control that fills itself with its colour.
class TProbeShape : public TGraphicControl {
    X_CLASS_TEMPLATE(TProbeShape, TGraphicControl, u"TProbeShape")
protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(FColor);
        Canvas()->FillRect(ClientRect());
    }
};

class TFormFixture : public testing::Test {
protected:
    void SetUp() override
    {
        Form = New<TForm>(nullptr);
        Form->SetBounds(100, 100, 400, 300);
        Form->SetColor(0xFFFFFF);
    }
    void TearDown() override
    {
        FreeAndNil(Form);
        Pump();
    }

    template<class T>
    T* Add(TWinControl* Parent, TRect R, TColor Color)
    {
        T* C = New<T>(Form);
        C->SetBounds(R.Left, R.Top, R.Width(), R.Height());
        C->SetColor(Color);
        C->SetParent(Parent);
        return C;
    }

    static void Pump() { Application->ProcessMessages(); }
    // Points are the form's client coordinates.
    TPoint Screen(TPoint P) { return Form->ClientToScreen(P); }
    void Press(TPoint P, bool Down, Integer Button = mbiLeft)
    {
        const TPoint S = Screen(P);
        PostInput(TInputEvent::ButtonEvent({ S.X, S.Y }, Button, Down));
        Pump();
    }
    void Click(TPoint P)
    {
        Press(P, true);
        Press(P, false);
    }
    void Move(TPoint P)
    {
        const TPoint S = Screen(P);
        PostInput(TInputEvent::Move({ S.X, S.Y }));
        Pump();
    }
    void Key(UINT Vk, char32_t Char = 0)
    {
        PostInput(TInputEvent::KeyEvent(Vk, true, Char));
        PostInput(TInputEvent::KeyEvent(Vk, false));
        Pump();
    }
    TColor PixelAt(TPoint P)
    {
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        GetWindowBitmap(Form->Handle(), Bmp.get());
        return Bmp->Pixel(P.X, P.Y);
    }
    void SavePicture(HWND Wnd, const std::string& Name)
    {
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Wnd, Bmp.get()));
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->Assign(Bmp.get());
        Png->SaveToFile(S(Testing::TestPicturePath(Name).string()));
    }

    THeadlessPresenter Presenter;
    TManualClock Clock;
    TForm* Form = nullptr;
};


// A form for a gallery picture at Dpi: button face, a 12-pixel font and
// Width x Height given in pixels of 96 dpi.
inline TOwnedPtr<TForm> GalleryHost(Integer Dpi, Integer Width, Integer Height)
{
    TOwnedPtr<TForm> Host(MakeOwned<TForm>(nullptr));
    Host->SetColor(clBtnFace);
    Host->Font()->SetHeight(-MulDiv(12, Dpi, 96));
    Host->SetBounds(50, 50, MulDiv(Width, Dpi, 96), MulDiv(Height, Dpi, 96));
    return Host;
}

}
