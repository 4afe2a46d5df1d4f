/*
 * Checks how the proxy settings keep their credentials. User name and password come back unchanged
 * through GetProxyData and SetProxyData. Bad data empties both fields instead of keeping the old
 * values. Assign copies the settings and Clear resets them.
 */
#include "online/XNet.Proxy.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>

using Testing::U8;

TEST(XProxySettings, ProxyDataKeepsUserAndPassword)
{
    // The cases are plain text, empty text, non-ASCII text, and a password holding "|" twice,
    // which must come back whole.
    const struct {
        String User, Password;
    } Cases[] = { { u"anna", u"secret" }, { u"", u"" }, { u"jörg", u"pa|ss|word" }, { u"中文", u"Ω" } };
    for (const auto& C : Cases) {
        TOwnedPtr<TXProxySettings> A(New<TXProxySettings>());
        A->UserName = C.User;
        A->Password = C.Password;
        // The data is taken from one object and read into a new one, so only the string carries
        // the values across.
        const String Data = A->GetProxyData();
        TOwnedPtr<TXProxySettings> B(New<TXProxySettings>());
        B->SetProxyData(Data);
        EXPECT_EQ(U8(B->UserName), U8(C.User));
        // Everything after the first "|" is the password.
        EXPECT_EQ(U8(B->Password), U8(C.Password));
    }
}

TEST(XProxySettings, BadProxyDataGivesNoCredentials)
{
    TOwnedPtr<TXProxySettings> Good(New<TXProxySettings>());
    Good->UserName = u"u";
    Good->Password = u"p";
    const String Valid = Good->GetProxyData();
    // Each bad form is made from a valid string: one extra character that makes its length odd, a
    // first character swapped for "!", or the same length of lower-case letters.
    const struct {
        const char* Name;
        String Data;
    } Cases[] = {
        { "odd length", Valid + u"0" },
        { "a bad digit", u"!" + Valid.substr(1) },
        { "lower case is not a digit", String(Valid.size(), u'a') },
        { "a group above 255", u"ZZ" },
        { "empty", u"" },
    };
    for (const auto& C : Cases) {
        TOwnedPtr<TXProxySettings> S(New<TXProxySettings>());
        // Both fields are filled first, so the checks show that bad data empties them rather than
        // leaving them as they were.
        S->UserName = u"old";
        S->Password = u"old";
        S->SetProxyData(C.Data);
        EXPECT_EQ(U8(S->UserName), "") << C.Name;
        EXPECT_EQ(U8(S->Password), "") << C.Name;
    }
}

TEST(XProxySettings, AssignClearAndTheProcessCopy)
{
    TOwnedPtr<TXProxySettings> A(New<TXProxySettings>());
    A->ProxyEnabled = true;
    A->ProxyPort = 3128;
    A->ProxyServer = u"proxy.invalid";
    A->UserName = u"u";
    A->Password = u"p";
    TOwnedPtr<TXProxySettings> B(New<TXProxySettings>());
    B->Assign(A.get());
    EXPECT_TRUE(B->ProxyEnabled);
    EXPECT_EQ(B->ProxyPort, 3128);
    EXPECT_EQ(U8(B->GetProxyData()), U8(A->GetProxyData()));
    B->Clear();
    EXPECT_FALSE(B->ProxyEnabled);
    EXPECT_EQ(U8(B->ProxyServer), "");
    // Two calls of GetProxySettings give equal results.
    EXPECT_EQ(GetProxySettings(), GetProxySettings());
}
