// Ads for the tests of the ads check and the ad windows: ads of one colour
// each (format 2, a picture with areas; format 1, a simple map), the reply
// of an ads request in its XML form, and a content host that records what
// it shows.
#pragma once
#include "framework/core/XCore.XMLObjects.Filer.h"
#include "framework/forms/XSpark.Maps.h"
#include "platform/gdi/PngImage.h"
#include "platform/gdi/tests/GdiTestSupport.h"
#include "online/XAdv.Content.h"
#include "online/XAdv.Files.h"
#include "online/XAdv.Formats.h"
#include "online/XAdv.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>

namespace AdvTest {

struct TArea {
    TRect Rect;
    TXHitType Hit;
    std::string Command;
    std::string Args;
};

// A Width x Height picture of Colour with a darker band at the top, so a
// capture tells the ads apart and sees which way up they are.
inline TOwnedPtr<TPngImage> AdPicture(TColor Colour, Integer Width, Integer Height)
{
    TOwnedPtr<TBitmap> Bmp(GdiTest::SolidBitmap(pf24bit, Width, Height, Colour));
    Bmp->Canvas()->Brush()->SetColor(RGB(GetRValue(Colour) / 2, GetGValue(Colour) / 2, GetBValue(Colour) / 2));
    Bmp->Canvas()->FillRect(Rect(0, 0, Width, Height / 5));
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->Assign(Bmp.get());
    return Png;
}

inline void AddPicture(TXImageCollection* Images, const String& Name, TColor Colour, Integer Width, Integer Height)
{
    TXImageItem* Item = Images->Add();
    Item->SetName(Name);
    Item->ImageData()->LoadFromObject(AdPicture(Colour, Width, Height).get());
}

// Fills Map as a Width x Height picture of Colour with Areas.
inline void FillAdMap(TXCustomMapObject* Map, TColor Colour, Integer Width, Integer Height,
    const std::vector<TArea>& Areas)
{
    Map->SetImagesSuffix(u"ad");
    Map->SetWidth(Width);
    Map->SetHeight(Height);
    for (const TArea& A : Areas) {
        TXHitAreaItem* Item = Map->Areas()->Add();
        Item->SetRect(A.Rect);
        Item->SetHit(A.Hit);
        Item->SetCommand(UTF8ToString(A.Command));
        Item->SetArgs(UTF8ToString(A.Args));
    }
    AddPicture(Map->Images(), StateImagePrefix(cstOff) + u"ad", Colour, Width, Height);
}

// An ad named Name whose Part is a map of Colour (format 2).
inline TXAdItem* FillMapAd(TXAdItem* Ad, const String& Name, TColor Colour, Cardinal ShowSeconds = 0,
    const std::vector<TArea>& Areas = { { { 0, 0, 120, 60 }, xhtCustom, "next", "" } })
{
    Ad->SetName(Name);
    Ad->SetShowSeconds(ShowSeconds);
    Ad->Part()->SetFormat(2);
    Ad->Part()->CreateContent();
    if (auto* Map = DynamicCast<TXCustomMapObject>(Ad->Part()->Content()))
        FillAdMap(Map, Colour, 120, 60, Areas);
    Ad->ChooseParts();
    return Ad;
}

// An ad named Name whose Part is a 120 x 60 simple map of Colour (format 1).
inline TXAdItem* FillSimpleAd(TXAdItem* Ad, const String& Name, TColor Colour, Cardinal ShowSeconds = 0)
{
    Ad->SetName(Name);
    Ad->SetShowSeconds(ShowSeconds);
    Ad->Part()->SetFormat(1);
    Ad->Part()->CreateContent();
    if (auto* Map = DynamicCast<TXSimpleMapObject>(Ad->Part()->Content())) {
        Map->LoadFromObject(AdPicture(Colour, 120, 60).get());
        Map->SetWidth(120);
        Map->SetHeight(60);
    }
    Ad->ChooseParts();
    return Ad;
}

// The bytes of Content as its format's filer writes them.
inline std::string PartBytes(TXAdPart* Part)
{
    TOwnedPtr<TMemoryStream> S(New<TMemoryStream>());
    EXPECT_TRUE(FilerSaveToStream(S.get(), Part->FilerClass(), Part->Content(), false, nullptr));
    const Testing::Bytes B = Testing::StreamBytes(S.get());
    return std::string(B.begin(), B.end());
}

// The reply payload in its XML form.
inline std::string ReplyXml(TXMLAdvData* Reply)
{
    TOwnedPtr<TMemoryStream> S(New<TMemoryStream>());
    EXPECT_TRUE(FilerSaveToStream(S.get(), TXMLFiler::StaticClass(), Reply, false, nullptr));
    const Testing::Bytes B = Testing::StreamBytes(S.get());
    return std::string(B.begin(), B.end());
}

inline TXMLAdItem* AddReplyAd(TXMLAdvData* Reply, const String& Billboard, const String& Name, Cardinal Update,
    const String& URL = {})
{
    TXMLAdItem* Ad = Reply->Ads()->Add();
    Ad->SetBillboard(Billboard);
    Ad->SetName(Name);
    Ad->SetUpdate(Update);
    if (!URL.empty()) {
        Ad->Part()->SetFormat(2);
        Ad->Part()->SetURL(URL);
    }
    return Ad;
}

// "billboard/name/update/format" of every ad, in order.
inline std::vector<std::string> AdList(TXAdvData* Data)
{
    std::vector<std::string> Out;
    for (Integer B = 0; B < Data->Billboards()->Count(); ++B) {
        TXBillboardItem* Board = Data->Billboards()->Items(B);
        for (Integer I = 0; I < Board->Ads()->Count(); ++I) {
            TXAdItem* Ad = Board->Ads()->Items(I);
            Out.push_back(Testing::U8(Board->Name()) + "/" + Testing::U8(Ad->Name()) + "/" +
                std::to_string(Ad->Update()) + "/" + std::to_string(Ad->Part()->Format()) +
                (Ad->Part()->Content() ? "+" : ""));
        }
    }
    return Out;
}

// A host that records the content it was handed.
class TRecordingHost : public TComponent, public IXContentHost {
    X_CLASS_TEMPLATE(TRecordingHost, TComponent, u"TAdvRecordingHost")
    X_INTERFACES(TRecordingHost, IXContentHost)
    X_NOT_COUNTED
public:
    std::vector<IInterface*> Shown;
    Integer Hidden = 0;
    void ShowContent(IInterface* Content) override { Shown.push_back(Content); }
    void HideContent(bool CloseForm) override { ++Hidden; }
    IXObservable* GetObservable() override { return nullptr; }
    TXContentForm* GetContentForm() override { return nullptr; }
    TXContentPlacement* GetContentPlacement() override { return nullptr; }
};

} // namespace AdvTest
