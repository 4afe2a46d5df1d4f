/*
 * Sets up what composers use: a map of compose methods whose values compare by the address of the
 * interface they hold, a compose method that wraps a procedure, and a frame factory. The factory
 * builds a frame of a checked class, places it at the composer's cursor and moves the cursor
 * right.
 */
#include "framework/forms/XSpark.VCL.Composer.Ctrls.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include "platform/rtl/Verify.h"

namespace {

// Adapts a std::function to IXComposeMethod; an empty function makes Compose do nothing.
class TXProcedureComposeMethod : public TInterfacedObject, public IXComposeMethod {
    X_CLASS(TXProcedureComposeMethod, TInterfacedObject)
    X_INTERFACES(TXProcedureComposeMethod, IXComposeMethod)
    X_FORWARD_IINTERFACE(TInterfacedObject)
public:
    using inherited::Create;
    void Create(std::function<void(IXComposer*)> Procedure)
    {
        inherited::Create();
        FProcedure = std::move(Procedure);
    }
    void Compose(IXComposer* Composer) override
    {
        if (FProcedure)
            FProcedure(Composer);
    }

private:
    std::function<void(IXComposer*)> FProcedure;
};
}

X_REGISTER_CLASS(TXComposableFrame)
X_REGISTER_CLASS(TXProcedureComposeMethod)

TXComposeMethods* NewComposeMethods()
{
    auto* Methods = New<TXComposeMethods>();
    // Values are ordered by raw interface pointer, so two handles to one object compare equal;
    // std::less gives a total order even for unrelated pointers.
    Methods->SetValueComparer(
        TComparer<TXComposeMethod>::Construct([](const TXComposeMethod& A, const TXComposeMethod& B) {
            const auto* PA = static_cast<const void*>(A.Get());
            const auto* PB = static_cast<const void*>(B.Get());
            return PA == PB ? 0 : std::less<const void*>()(PA, PB) ? -1 : 1;
        }));
    return Methods;
}

TXComposeMethod NewComposeMethod(std::function<void(IXComposer* Composer)> Procedure)
{
    return TXComposeMethod(New<TXProcedureComposeMethod>(std::move(Procedure)));
}

void TXComposableFrame::Create(TClass FrameClass)
{
    inherited::Create();
    // Checked up front so that CreateControl's cast of NewInstance's result to TXCustomFrame
    // holds.
    X_VERIFY(FrameClass && FrameClass->InheritsFrom(TXCustomFrame::StaticClass()), "not a frame class");
    FFrameClass = FrameClass;
}

TControl* TXComposableFrame::CreateControl(IXComposer* Composer, TWinControl* Container, TPoint& Cursor,
    const String& SkinName)
{
    // Built through the class reference, so the stored subclass is what gets constructed, with no
    // owner.
    auto* Frame = Construct(static_cast<TXCustomFrame*>(FFrameClass->NewInstance()), static_cast<TComponent*>(nullptr));
    Frame->SetLeft(Cursor.X);
    Frame->SetTop(Cursor.Y);
    Frame->SetParent(Container);
    // Only X advances; Y is left as it was.
    Cursor.X += Frame->Width();
    return Frame;
}
