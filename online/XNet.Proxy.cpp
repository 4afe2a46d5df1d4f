/*
 * Registers the stored properties of TXProxySettings and implements its ProxyData coding: the user
 * name and password go out as pairs of base-36 digits and come back by reversing each step.
 * ApplyTo copies the settings into the HTTP client's proxy. GetProxySettings makes the
 * process-wide instance lazily, and the unit's done routine frees it.
 */
#include "online/XNet.Proxy.h"
#include "framework/core/XCore.Strings.Utils.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/Units.h"

X_REGISTER_CLASS(TXProxySettings)

X_PUBLISHED(TXProxySettings)
{
    X_PROP(ProxyEnabled, GetProxyEnabled, SetProxyEnabled);
    X_PROP(ProxyPort, GetProxyPort, SetProxyPort);
    X_PROP(ProxyServer, GetProxyServer, SetProxyServer);
    X_PROP(ProxyData, GetProxyData, SetProxyData);
}

namespace {

// Base 36 with the last four digits in this order.
constexpr char16_t ProxyDigits[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWZXY";

// Answers the position of C in ProxyDigits, or -1 for any other character. A -1 makes SetProxyData
// give up on the whole text.
Integer ProxyDigit(char16_t C)
{
    for (Integer I = 0; I < 36; ++I)
        if (ProxyDigits[I] == C)
            return I;
    return -1;
}

TXProxySettings* GProxySettings = nullptr;

void DoneProxySettings()
{
    // std::exchange nulls the pointer before the delete, so a later GetProxySettings makes a fresh
    // instance.
    delete std::exchange(GProxySettings, nullptr);
}

}

X_UNIT(XNet_Proxy, "XNet.Proxy", ({ "XCore.Classes" }), nullptr, &DoneProxySettings)

void TXProxySettings::Clear()
{
    ProxyEnabled = false;
    ProxyPort = 0;
    ProxyServer.clear();
    UserName.clear();
    Password.clear();
}

bool TXProxySettings::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXProxySettings>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    ProxyEnabled = Other->ProxyEnabled;
    ProxyPort = Other->ProxyPort;
    ProxyServer = Other->ProxyServer;
    UserName = Other->UserName;
    Password = Other->Password;
    return true;
}

String TXProxySettings::GetProxyData() const
{
    // Each UTF-8 byte becomes two digits. For example, byte 200 gives digit positions 5 (200 / 36)
    // and 20 (200 % 36), so the text is always twice as long as the byte string.
    const UTF8String Bytes = StringToUTF8(UserName + u"|" + Password);
    String Digits;
    for (unsigned char B : Bytes) {
        Digits += ProxyDigits[B / 36];
        Digits += ProxyDigits[B % 36];
    }
    return UnshuffleText(Digits);
}

void TXProxySettings::SetProxyData(const String& Value)
{
    // Both are cleared first, so each early return below leaves an empty user name and password.
    UserName.clear();
    Password.clear();
    // Value goes through ShuffleText before its pairs are read, just as GetProxyData ends with
    // UnshuffleText.
    const String Digits = ShuffleText(Value);
    if (Digits.size() % 2 != 0)
        return;
    UTF8String Bytes;
    for (size_t I = 0; I < Digits.size(); I += 2) {
        const Integer Hi = ProxyDigit(Digits[I]);
        const Integer Lo = ProxyDigit(Digits[I + 1]);
        // A pair stands for Hi * 36 + Lo. Digits 7 and 3 give 255, the largest accepted; 7 and 4
        // give 256 and stop the decode.
        if (Hi < 0 || Lo < 0 || Hi * 36 + Lo > 255)
            return;
        Bytes += char(Hi * 36 + Lo);
    }
    const String Text = UTF8ToString(Bytes);
    // Only the first bar splits, so a password may itself hold bars. With no bar, the whole text
    // is the user name.
    const size_t Bar = Text.find(u'|');
    if (Bar == String::npos) {
        UserName = Text;
        return;
    }
    UserName = Text.substr(0, Bar);
    Password = Text.substr(Bar + 1);
}

void TXProxySettings::ApplyTo(THttpProxy& Proxy) const
{
    // A proxy with no server name is never enabled, whatever ProxyEnabled says.
    Proxy.Enabled = ProxyEnabled && !ProxyServer.empty();
    Proxy.Server = ProxyServer;
    Proxy.Port = ProxyPort;
    Proxy.UserName = UserName;
    Proxy.Password = Password;
}

TXProxySettings* GetProxySettings()
{
    // Made on the first call, with no lock around the check.
    if (!GProxySettings)
        GProxySettings = New<TXProxySettings>();
    return GProxySettings;
}
