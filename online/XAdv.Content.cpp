/*
 * Implements two things: the routine that makes ad click actions safe, and the rotating ad
 * display. MakeAdContentSafe reaches the single hit of a simple map, or each area of any other
 * map, and rewrites it through MakeAdHitSafe. An exe hit becomes a web hit with a file URL, but
 * only for an absolute path to an openable document. Web and mail hits keep only acceptable
 * addresses, and every other case is made inert. TXAdvContent shows a private copy of an ad
 * (FCurrentAd); NextAd writes that copy back to the billboard, picks the next ad, shows it and
 * rearms the timer. A TLifeWatch on FLife is checked after each handler call, because handlers may
 * free the component.
 */
#include "online/XAdv.Content.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "framework/forms/XForms.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/win/WinApi.h"
#include "framework/forms/XSpark.Maps.h"
#include "online/XNetD.h"
#include "platform/rtl/StrUtils.h"
#include <algorithm>

X_REGISTER_CLASS(TXAdvContent)
X_REGISTER_CLASS(TXAdvFloat)

X_PUBLISHED(TXAdvContent)
{
    X_PROP(BillboardName, BillboardName, SetBillboardName);
    X_PROP(AutoRotate, AutoRotate, SetAutoRotate);
    X_PROP(AdvWidth, AdvWidth, SetAdvWidth);
    X_PROP(AdvHeight, AdvHeight, SetAdvHeight);
}

X_PUBLISHED(TXAdvFloat)
{
    X_PROP_READONLY(AdvContent, AdvContent);
}

// ---- safe click actions ----

namespace {

bool IsAsciiAlpha(Char C)
{
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}

bool IsAsciiAlnum(Char C)
{
    return IsAsciiAlpha(C) || (C >= u'0' && C <= u'9');
}

bool HasPrefixText(const String& Text, StringView Prefix)
{
    return Text.size() >= Prefix.size() && SameText(StringView(Text).substr(0, Prefix.size()), Prefix);
}

// "scheme:" at the start: letters, digits, "+", "-", "." after a letter.
bool HasScheme(const String& Text)
{
    if (Text.empty() || !IsAsciiAlpha(Text[0]))
        return false;
    for (size_t I = 1; I < Text.size(); ++I) {
        const Char C = Text[I];
        if (C == u':')
            return true;
        if (!(IsAsciiAlnum(C) || C == u'+' || C == u'-' || C == u'.'))
            return false;
    }
    return false;
}

bool HasControlChars(const String& Text)
{
    // Characters below space and DEL count as control characters; a tab or newline inside the text
    // still fails even after Trim.
    return std::any_of(Text.begin(), Text.end(), [](Char C) { return C < u' ' || C == 0x7F; });
}

// "file://" and the path with every byte outside the unreserved ones and
// "/" escaped, so xdg-open reads it back whole.
String FileURL(const String& Path)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string Out = "file://";
    for (unsigned char C : StringToUTF8(Path)) {
        if (std::isalnum(C) || C == '/' || C == '-' || C == '_' || C == '.' || C == '~')
            Out += char(C);
        else {
            Out += '%';
            Out += Hex[C >> 4];
            Out += Hex[C & 15];
        }
    }
    return UTF8ToString(Out);
}

void MakeInert(TXHitItem* Item)
{
    // All three fields are cleared, so no stale command or argument survives the change of hit
    // type.
    Item->SetHit(xhtNone);
    Item->SetCommand(String());
    Item->SetArgs(String());
}

} // namespace

void MakeAdHitSafe(TXHitItem* Item)
{
    if (!Item)
        return;
    // Web and mail checks work on the trimmed arguments, and the trimmed form is what gets stored
    // back when the hit is accepted.
    const String Args = Trim(Item->Args());
    switch (Item->Hit()) {
    case xhtExe: {
        // Never a program: a document opens as a file address, else nothing.
        const String Path = ExpandPathMacros(Item->Command());
        // The path must be non-empty and absolute after macro expansion; a relative path, control
        // characters or a non-document path makes the hit inert.
        if (!Path.empty() && Path[0] == u'/' && !HasControlChars(Path) && IsOpenableDocument(Path)) {
            Item->SetHit(xhtWeb);
            Item->SetCommand(String());
            // The command is cleared so that only the file URL, carried in the arguments, remains.
            Item->SetArgs(FileURL(Path));
        } else
            MakeInert(Item);
        break;
    }
    case xhtWeb:
        if (HasControlChars(Args) ||
            !(HasPrefixText(Args, u"http://") || HasPrefixText(Args, u"https://") || HasPrefixText(Args, u"mailto:")))
            MakeInert(Item);
        else
            Item->SetArgs(Args);
        break;
    case xhtMail:
        // The mail action puts "mailto:" before an address without it.
        if (Args.empty() || HasControlChars(Args) || (HasScheme(Args) && !HasPrefixText(Args, u"mailto:")))
            MakeInert(Item);
        else
            Item->SetArgs(Args);
        break;
    // Other hit types are left unchanged.
    default: break;
    }
}

void MakeAdContentSafe(TPersistent* Content)
{
    if (auto* Simple = DynamicCast<TXSimpleMapObject>(Content))
        MakeAdHitSafe(Simple->Hit());
    else if (auto* Map = DynamicCast<TXCustomMapObject>(Content))
        for (Integer I = 0; I < Map->Areas()->Count(); ++I)
            MakeAdHitSafe(Map->Areas()->Items(I));
}

// ---- TXAdvContent ----

void TXAdvContent::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FHost = dynamic_cast<IXContentHost*>(AOwner);
    // The current ad belongs to no collection, so clearing or reloading a billboard never frees
    // the copy on show.
    FCurrentAd.reset(New<TXAdItem>(static_cast<TCollection*>(nullptr)));
    FCurrentAd->Clear();
    // At design time no timer is made, so FTimer stays null; NextAd and Stop both test it before
    // use.
    if (Designing(this))
        return;
    FTimer = New<TTimer>(this);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(AdvDefaultShowMilliseconds);
    // Each tick moves on in order, not at random.
    FTimer->SetOnTimer([this](TObject*) { NextAd(false); });
}

void TXAdvContent::BeforeDestruction()
{
    // SetAdvData(nullptr) also removes the free notification registered with the holder.
    if (!Designing(this))
        Stop();
    SetAdvData(nullptr);
    inherited::BeforeDestruction();
}

TXAdvContent::~TXAdvContent() = default;

void TXAdvContent::SetAdvData(TXAdvData* Value, TComponent* Holder)
{
    // The notification is registered again only when the holder changes; passing the same holder
    // just replaces the data pointer.
    if (FAdvHolder != Holder) {
        if (FAdvHolder)
            FAdvHolder->RemoveFreeNotification(this);
        FAdvHolder = Holder;
        if (FAdvHolder)
            FAdvHolder->FreeNotification(this);
    }
    FAdvData = Value;
}

void TXAdvContent::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // When the holder goes, the data goes with it, so both pointers are dropped together.
    if (AComponent == FAdvHolder) {
        FAdvHolder = nullptr;
        FAdvData = nullptr;
    }
    // The timer is owned as a component; if its owner frees it first, this pointer must not be
    // used again.
    if (AComponent == FTimer)
        FTimer = nullptr;
}

void TXAdvContent::SetCurrentAd(TXAdItem* Ad)
{
    // Both content pointers are reset first, so clearing the ad never leaves them pointing into
    // the old copy.
    FPartContent = nullptr;
    FExPartContent = nullptr;
    if (!Ad) {
        FCurrentAd->Clear();
        return;
    }
    // When the current copy itself is passed in, it is not assigned to itself, but its chosen
    // parts are still made safe again.
    if (Ad != FCurrentAd.get())
        FCurrentAd->Assign(Ad);
    if (TXAdPart* Part = FCurrentAd->ChosenPart()) {
        MakeAdContentSafe(Part->Content());
        // These pointers point into FCurrentAd's parts and stay valid only until that copy is next
        // assigned or cleared.
        FPartContent = Part->Content();
    }
    if (TXAdPart* Part = FCurrentAd->ChosenExPart()) {
        MakeAdContentSafe(Part->Content());
        FExPartContent = Part->Content();
    }
}

void TXAdvContent::ShowAd(TXAdItem* Ad)
{
    SetCurrentAd(Ad);
    // An ad without chosen part content still becomes the current ad, but nothing is sent to the
    // host and OnShowAd does not fire.
    if (!Ad || !FPartContent)
        return;
    // The host's ShowContent may free this component, so the watch is checked before OnShowAd is
    // touched.
    TLifeWatch Watch(FLife);
    if (FHost)
        if (auto* Content = dynamic_cast<IXDataStorable*>(FPartContent))
            FHost->ShowContent(Content);
    if (Watch.Freed() || !OnShowAd)
        return;
    // The handler is copied to a local first, so the call survives the handler replacing OnShowAd
    // or freeing this component.
    const TNotifyEvent Call = OnShowAd;
    Call(this);
}

void TXAdvContent::NextAd(bool Random)
{
    TLifeWatch Watch(FLife);
    // The timer is stopped before any handler runs, so a slow handler cannot cause another tick to
    // re-enter.
    if (FTimer)
        FTimer->SetEnabled(false);
    // OnNextAd fires only for an ad that is actually leaving, which means the copy has a name.
    if (!FCurrentAd->DisplayName().empty() && OnNextAd) {
        const TXAdClickEvent Call = OnNextAd;
        Call(this, FCurrentAd.get());
        if (Watch.Freed())
            return;
    }
    if (!FAdvData)
        return;
    TXBillboardItem* Board = FAdvData->Billboards()->FindBillboard(FBillboardName);
    if (!Board)
        return;
    TXAdCollection* Ads = Board->Ads();
    const String Current = FCurrentAd->DisplayName();
    // The copy's fields, including its show state, are carried back onto the billboard's ad of
    // that name before the next ad is chosen.
    if (!Current.empty())
        if (auto* Shown = static_cast<TXAdItem*>(Ads->FindByName(Current)))
            Shown->Assign(FCurrentAd.get());
    // A random move draws a start place and then falls back to the default category; an ordered
    // move uses ChooseNextAd.
    TXAdItem* Next = Random ? Ads->ChooseAd(FClientName, AdvContentCategories, AdvContentSubCategories)
                            : Ads->ChooseNextAd(FClientName, AdvContentCategories, AdvContentSubCategories);
    ShowAd(Next);
    if (Watch.Freed() || !FTimer)
        return;
    // An ad with ShowSeconds of 0 gets 60000 ms; an ad with 30 gets 30000 ms.
    FTimer->SetInterval(FCurrentAd->ShowSeconds() ? FCurrentAd->ShowMilliseconds() : AdvDefaultShowMilliseconds);
    // Without AutoRotate the timer stays off after its interval is updated, so only an explicit
    // NextAd moves on.
    if (FAutoRotate)
        FTimer->SetEnabled(true);
}

void TXAdvContent::Stop()
{
    if (FTimer)
        FTimer->SetEnabled(false);
    SetCurrentAd(nullptr);
    // A host on its way out hides its content itself.
    auto* HostComponent = dynamic_cast<TComponent*>(FHost);
    // HideContent is skipped when the host is itself a component being destroyed.
    if (FHost && !(HostComponent && HostComponent->ComponentState().Contains(csDestroying)))
        FHost->HideContent(true);
}

// ---- TXAdvFloat ----

void TXAdvFloat::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FAdvContent = New<TXAdvContent>(this);
    FAdvContent->SetName(u"SubAdv");
}

void TXAdvFloat::ShowContent(IInterface* Content)
{
    // The extended style is changed before the inherited ShowContent, and only when the form is
    // not already a tool window; the app-window bit is dropped at the same time.
    if (TXContentForm* Form = GetContentForm()) {
        const HWND Wnd = Form->Handle();
        const LONG_PTR Ex = GetWindowLongPtr(Wnd, GWL_EXSTYLE);
        if (!(Ex & WS_EX_TOOLWINDOW))
            SetWindowLongPtr(Wnd, GWL_EXSTYLE, (Ex & ~LONG_PTR(WS_EX_APPWINDOW)) | WS_EX_TOOLWINDOW);
    }
    inherited::ShowContent(Content);
    TXContentForm* Form = GetContentForm();
    TControl* Control = ContentControl();
    if (!Form || !Control)
        return;
    // The content area becomes the form's whole client size, and the control is centred in it.
    SetContentArea({ Form->ClientWidth(), Form->ClientHeight() });
    CenterControlInArea(Control, Form->ClientWidth(), Form->ClientHeight());
}
