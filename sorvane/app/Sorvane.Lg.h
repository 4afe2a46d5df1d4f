// The recovery program's built-in language: English with the program's
// identity, and the help and licence texts that go with it.
//
//     TlgData* Languages = New<TlgData>(Application);
//     Wizard->AddLanguageStream(Languages->lgStream());
#pragma once
#include "rtl/Component.h"
#include "rtl/Streams.h"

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
    // The rich texts of the built-in language, by their stream names
    // ("kxrhelp", "kxrlicense"); empty for any other name.
    static std::string NamedRtf(const String& Name);

private:
    TOwnedPtr<TMemoryStream> FStream;
};
