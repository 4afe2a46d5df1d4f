// The proxy settings of the network requests, with the coded form in which
// the user name and password are stored ("ProxyData"). One process-wide
// instance; every request works on a copy taken when it starts.
#pragma once
#include "framework/core/XCore.Classes.h"

struct THttpProxy;

class TXProxySettings : public TXPersistent {
    X_CLASS(TXProxySettings, TXPersistent)
public:
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;

    bool ProxyEnabled = false;
    Integer ProxyPort = 0;
    String ProxyServer;
    String UserName;
    String Password;

    bool GetProxyEnabled() const { return ProxyEnabled; }
    void SetProxyEnabled(bool Value) { ProxyEnabled = Value; }
    Integer GetProxyPort() const { return ProxyPort; }
    void SetProxyPort(Integer Value) { ProxyPort = Value; }
    const String& GetProxyServer() const { return ProxyServer; }
    void SetProxyServer(const String& Value) { ProxyServer = Value; }
    // User name, "|", password in UTF-8, two base-36 digits a byte, then
    // unshuffled. Reading back splits at the first "|"; anything that is
    // not such a text (odd length, a bad digit, a group above 255) gives
    // an empty user name and password.
    String GetProxyData() const;
    void SetProxyData(const String& Value);

    // The HTTP client's form of these settings.
    void ApplyTo(THttpProxy& Proxy) const;
};

// The process-wide settings, made on first use.
TXProxySettings* GetProxySettings();
