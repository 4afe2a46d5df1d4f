// The recovery program's built-in language: English with the program's
// identity and its named streams: the help, licence and card-help texts
// ("kxrhelp", "kxrlicense", "kxrcardhelp", rich text) and the Finish
// page's picture ("Finish", PNG). The windows read them through the current
// language (`Lg()->GetStream`), so another language brings its own.
//
//     TlgData* Languages = New<TlgData>(Application);
//     Wizard->AddLanguageStream(Languages->lgStream());
#pragma once
#include "platform/rtl/Component.h"
#include "platform/rtl/Streams.h"

// The identity of the program's language files.
constexpr Cardinal SorvaneLanguageAppID = 7000;
constexpr Cardinal SorvaneLanguageAppVer = 500;

class TlgData : public TComponent {
    X_CLASS(TlgData, TComponent)
public:
    void Create(TComponent* AOwner) override;
    ~TlgData() override;

    // The built-in language file.
    TMemoryStream* lgStream() const { return FStream.get(); }

private:
    TOwnedPtr<TMemoryStream> FStream;
};
