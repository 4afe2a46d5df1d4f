/*
 * Holds one process-wide trace list, made by the unit's initialiser and freed by its finaliser;
 * callers append lines to the owned string list and check the enabled flag first.
 */
#include "framework/core/XCode.Trek.h"
#include "platform/rtl/Units.h"

X_REGISTER_CLASS(TXCodeTrek)

void TXCodeTrek::Create()
{
    inherited::Create();
    FLines = MakeOwned<TStringList>();
}

void TXCodeTrek::Clear()
{
    FLines->Clear();
}

void TXCodeTrek::Add(const String& Line)
{
    FLines->Add(Line);
}

namespace {
TXCodeTrek* GCodeTrek = nullptr;
std::atomic<bool> GCodeTrekEnabled { false };

void InitCodeTrek()
{
    // A second initialisation keeps the existing list and its lines.
    if (!GCodeTrek)
        GCodeTrek = New<TXCodeTrek>();
}

void DoneCodeTrek()
{
    FreeAndNil(GCodeTrek);
}
}

TXCodeTrek* CodeTrek()
{
    return GCodeTrek;
}

bool CodeTrekEnabled()
{
    return GCodeTrekEnabled.load() && GCodeTrek;
}

void SetCodeTrekEnabled(bool Value)
{
    GCodeTrekEnabled = Value;
}

X_UNIT(XCode_Trek, "XCode.Trek", { "XCore.Classes" }, &InitCodeTrek, &DoneCodeTrek)
