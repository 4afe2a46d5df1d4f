#include "forms/XStdImageD.h"

X_REGISTER_CLASS(TXCustomColorDialog)
X_REGISTER_CLASS(TXCustomDoubleColorDialog)

void TXCustomColorDialog::StoreColor(TXModelColor& Target, TColor Value)
{
    if (Value == clNone) {
        Target = TXModelColor { 0, 0, {} };
        return;
    }
    Target = TXModelColor::FromColor(Value);
}

TColor TXCustomColorDialog::ReadColor(const TXModelColor& Source)
{
    return Source.Alpha != 0 ? Source.ToColor() : clNone;
}
