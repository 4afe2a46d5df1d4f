// Building the settings pages and small dialogs in code from their
// designs at 96 dpi (the dialogs scale the frames to the screen).
#pragma once
#include "platform/vcl/Controls.h"

namespace FotoDlgLayout {

// A control of class T owned by Owner, at the given place in Parent.
template<class T>
T* Place(TComponent* Owner, TWinControl* Parent, Integer Left, Integer Top, Integer Width, Integer Height)
{
    auto* Control = New<T>(Owner);
    Control->SetBounds(Left, Top, Width, Height);
    Control->SetParent(Parent);
    return Control;
}

}
