// What composers of the forms layer compose and keep: a frame placed at
// the composer's cursor, a compose method made from a procedure, and a
// program's compose methods kept by name:
//
//     TOwnedPtr<TXComposeMethods> Methods(NewComposeMethods());
//     Methods->SetValue(u"Main", NewComposeMethod([](IXComposer* C) {
//         IPtr<IXComposableControlFactory> Bar(New<TXComposableFrame>(TMyBarFrm::StaticClass()));
//         C->Add(Bar.Get());
//     }));
//     if (TXComposeMethod Main = Methods->GetValue(u"Main"))
//         Main->Compose(Window->Composer());
#pragma once
#include "framework/core/XCore.Collections.Lite.h"
#include "framework/graphics/XSpark.VCL.Composer.h"
#include <functional>

// Compose methods by name: names compare exactly (case counts), methods
// by identity.
using TXComposeMethods = TXLitePairs<String, TXComposeMethod>;
TXComposeMethods* NewComposeMethods();

// A compose method that runs Procedure.
TXComposeMethod NewComposeMethod(std::function<void(IXComposer* Composer)> Procedure);

// Composes a new frame of FrameClass (a TXCustomFrame class): made without
// an owner (the composer frees it with what it composed), parented into
// the composer's container at the cursor, the cursor moved right by the
// frame's width.
class TXComposableFrame : public TXComposableControl {
    X_CLASS(TXComposableFrame, TXComposableControl)
public:
    using inherited::Create;
    void Create(TClass FrameClass);
    TClass FrameClass() const { return FFrameClass; }

protected:
    TControl* CreateControl(IXComposer* Composer, TWinControl* Container, TPoint& Cursor,
        const String& SkinName) override;

private:
    TClass FFrameClass = nullptr;
};
