// Compositing checked against ImageMagick: the same scene composed by
// `convert` with the opacities the items use must match ours to within two
// levels per channel. Our blends divide by 256 and truncate (the pixel
// layer's rule), convert divides by 255 and rounds: up to 2 apart where
// both are right, while a wrong opacity, key or offset is dozens off.
#include "calendar_pages/tests/DesignTestSupport.h"
#include <gtest/gtest.h>

using namespace DesignTesting;
using namespace Testing;

namespace {

// ImageMagick's colour of a TColor.
std::string Hex(TColor C)
{
    char Buf[16];
    // TColor keeps red in its lowest byte, so the bytes are printed low to high: 0x336699 (Body)
    // comes out as #996633.
    std::snprintf(Buf, sizeof Buf, "#%02x%02x%02x", C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
    return Buf;
}

// Turns an opacity of 0 to 255 into the percentage convert takes; to_string gives six decimals, so
// 128 becomes 50.196078% and 100 becomes 39.215686%.
std::string Percent(Integer Alpha)
{
    return std::to_string(Alpha * 100.0 / 255) + "%";
}

// Shared scene for every case: a temporary folder with a 120 by 80 gradient photo made once by
// convert. Each fresh page stretches the photo over its background, and Check hands it to convert
// as the first image, so both sides compose over the same pixels.
struct TOracleScene {
    TTempFolder Folder;
    std::string Photo = U8(Folder.File("photo.png"));

    // The photo is built before any case runs; RunTool's result is not checked here, so a failed
    // convert shows up later as a failed load in Page.
    TOracleScene() { RunTool({ "convert", "-size", "120x80", "gradient:#20c040-#e08010", "-rotate", "0", Photo }); }

    TOwnedPtr<TXPageObject> Page()
    {
        // Each case takes a new page at the photo's own size, so items from earlier cases never
        // appear in later pictures.
        auto P = NewPage(120, 80);
        TXDBgItem* Bg = P->GetBgItem();
        EXPECT_TRUE(Bg->Image()->LoadFromFile(S(Photo), false));
        Bg->SetImagePosition(ipStretch);
        return P;
    }

    // convert's picture from Args (after the photo) against ours.
    void Check(TXPageObject* Page, std::vector<std::string> Args, const std::string& Name)
    {
        // One oracle file per case name in the scene's folder, so a later case does not read an
        // earlier case's output.
        const std::string Out = U8(Folder.File(Name + "-oracle.png"));
        // The command becomes convert, the photo, the case's operators, then the output file, so
        // every operator works on the photo already loaded.
        Args.insert(Args.begin(), { "convert", Photo });
        Args.push_back(Out);
        // An ASSERT inside this void helper returns from Check alone; the test goes on with the
        // next case.
        ASSERT_EQ(RunTool(Args).ExitCode, 0);
        TOwnedPtr<TBitmap> Ours(MakeOwned<TBitmap>());
        ASSERT_TRUE(Page->RenderPage(Ours.get(), true));
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->LoadFromFile(S(Out));
        TOwnedPtr<TBitmap> Theirs(MakeOwned<TBitmap>());
        // The oracle PNG is turned into a bitmap so At reads both pictures in the same TColor
        // layout.
        Theirs->Assign(Png.get());
        // Only the width is compared; the loops walk our height and read the same positions from
        // convert's picture.
        ASSERT_EQ(Theirs->Width(), Ours->Width());
        // Worst keeps the largest single-channel difference, and WX, WY keep the first pixel that
        // reached it, because the comparison below is strict.
        Integer Worst = 0, WX = 0, WY = 0;
        for (Integer Y = 0; Y < Ours->Height(); ++Y)
            for (Integer X = 0; X < Ours->Width(); ++X) {
                const TColor A = At(Ours.get(), X, Y), B = At(Theirs.get(), X, Y);
                // Shifts 0, 8 and 16 pick red, green and blue; each channel is judged on its own,
                // so a pixel two levels off in all three channels still passes.
                for (Integer Shift : { 0, 8, 16 }) {
                    const Integer D = std::abs(Integer((A >> Shift) & 0xFF) - Integer((B >> Shift) & 0xFF));
                    if (D > Worst) {
                        Worst = D;
                        WX = X;
                        WY = Y;
                    }
                }
            }
        // Our picture is always saved for looking at; convert's is saved only when the case fails.
        SaveDesignPicture(Ours.get(), "compositing-" + Name + ".png");
        if (Worst > 2) {
            SaveDesignPicture(Theirs.get(), "compositing-" + Name + "-oracle.png");
            // std::hex is streamed after the count and the coordinates, so those stay decimal and
            // only the two colours print in hex.
            ADD_FAILURE() << Name << ": " << Worst << " levels apart at " << WX << "," << WY << " (ours " << std::hex
                          << At(Ours.get(), WX, WY) << ", convert's " << At(Theirs.get(), WX, WY) << ")";
        }
    }
};

TEST(DesignCompositing, MatchesImageMagick)
{
    // Without convert on the path nothing can be compared, so the whole test is skipped rather
    // than failed.
    if (!HaveTool("convert"))
        GTEST_SKIP() << "no ImageMagick";
    TOracleScene Scene;
    const TColor Body = 0x336699, Frame = 0xFF00FF, Shadow = 0x202020;

    {
        // The oracle layer is 46 by 36 at the item's left and top: a 3-pixel frame around a 40 by
        // 30 body drawn from 3,3 to 42,32. The frame must come out in 0xFE00FF, one level off the
        // pure magenta Frame, and stay visible rather than cut away. The whole layer then sits
        // over the photo at 50.196078 %, the 128 set under byte property 0.
        SCOPED_TRACE("keyed layer at half opacity, own magenta kept");
        auto Page = Scene.Page();
        AddItem<TXDBorderItem>(Page.get(), [&](TXDBorderItem* I) {
            I->SetIntProp(dipLeft, 10);
            I->SetIntProp(dipTop, 12);
            I->SetIntProp(dipWidth, 40);
            I->SetIntProp(dipHeight, 30);
            I->SetColorProp(100, Body);
            I->SetColorProp(101, Frame);
            I->SetIntProp(100, 3);
            I->SetByteProp(0, 128);
        });
        Scene.Check(Page.get(),
            { "(", "-size", "46x36", "xc:" + Hex(0xFE00FF), "-fill", Hex(Body), "-draw", "rectangle 3,3 42,32",
                "-alpha", "set", "-channel", "A", "-evaluate", "set", Percent(128), "+channel", ")", "-geometry",
                "+10+12", "-compose", "over", "-composite" },
            "alpha");
    }
    {
        // The oracle draws the 50 by 30 body and an L-shaped band on a transparent 53 by 33 layer.
        // It multiplies that layer's alpha by 64/255 (0.250980) and lays it over at 20,20, so body
        // and band fade together.
        SCOPED_TRACE("separate background layer with a flat shadow");
        auto Page = Scene.Page();
        AddItem<TXDBorderItem>(Page.get(), [&](TXDBorderItem* I) {
            I->SetIntProp(dipLeft, 20);
            I->SetIntProp(dipTop, 20);
            I->SetIntProp(dipWidth, 50);
            I->SetIntProp(dipHeight, 30);
            I->SetColorProp(100, Body);
            I->SetColorProp(50, Shadow);
            I->SetIntProp(50, 3);
            I->SetIntProp(51, 3);
            I->SetBoolProp(2, true);
            I->SetByteProp(1, 64);
        });
        // Body 50 x 30, shadow band 3 wide at the right and bottom.
        Scene.Check(Page.get(),
            { "(", "-size", "53x33", "xc:none", "-fill", Hex(Body), "-draw", "rectangle 0,0 49,29", "-fill",
                Hex(Shadow), "-draw", "rectangle 3,30 52,32", "-draw", "rectangle 50,3 52,32", "-channel", "A",
                "-evaluate", "multiply", std::to_string(64 / 255.0), "+channel", ")", "-geometry", "+20+20", "-compose",
                "over", "-composite" },
            "bg-alpha-shadow");
    }
    {
        SCOPED_TRACE("blurred shadow style widens the band to 7");
        auto Page = Scene.Page();
        AddItem<TXDBorderItem>(Page.get(), [&](TXDBorderItem* I) {
            I->SetIntProp(dipLeft, 30);
            I->SetIntProp(dipTop, 10);
            I->SetIntProp(dipWidth, 40);
            I->SetIntProp(dipHeight, 40);
            I->SetColorProp(100, Body);
            I->SetColorProp(50, Shadow);
            I->SetIntProp(50, 3);
            I->SetIntProp(51, 3);
            I->SetShadowStyle(ssBlur);
        });
        // No layer and no opacity here: body and shadow are painted opaque straight onto the
        // photo. The band is 7 pixels in both directions, x 70 to 76 and y 50 to 56, and starts 7
        // in from the body's left and top (37 and 17), though 3 is set under 50 and 51.
        Scene.Check(Page.get(),
            { "-fill", Hex(Body), "-draw", "rectangle 30,10 69,49", "-fill", Hex(Shadow), "-draw",
                "rectangle 37,50 76,56", "-draw", "rectangle 70,17 76,56" },
            "blur-shadow");
    }
    // Blended borders: four gradient strips from the outer edge inwards,
    // mitred along the corner diagonals and laid over the body at 127.
    // Each strip's gradient runs over B + 1 stops so that its last row is
    // one step short of the far colour, as the fill steps by 1/B.
    struct TBlendCase {
        TXDBorderStyle Style;
        // Starting colour of the top and left strips' gradients; BottomRight ends the bottom and
        // right strips' gradients.
        const char* TopLeft;
        const char* BottomRight;
        // Shadow offset in both directions; 0 draws no shadow band.
        Integer Shift;
        const char* Name;
    };
    for (const TBlendCase& Case : { TBlendCase { bsBlendLowered, "black", "white", 0, "blend-lowered" },
             TBlendCase { bsBlendRaised, "white", "black", 3, "blend-raised-shadow" } }) {
        SCOPED_TRACE(Case.Name);
        const TColor Edge = 0x2080E0;
        // The oracle's area starts at the item's left and top and is 2B wider and taller than the
        // 40 by 30 set: W = 48, H = 38, covering x 20 to 67 and y 15 to 52.
        const Integer X = 20, Y = 15, B = 4, S = Case.Shift, W = 40 + 2 * B, H = 30 + 2 * B;
        auto Page = Scene.Page();
        AddItem<TXDBorderItem>(Page.get(), [&](TXDBorderItem* I) {
            I->SetIntProp(dipLeft, X);
            I->SetIntProp(dipTop, Y);
            I->SetIntProp(dipWidth, 40);
            I->SetIntProp(dipHeight, 30);
            I->SetColorProp(100, Body);
            I->SetColorProp(101, Edge);
            I->SetIntProp(100, B);
            I->SetColorProp(50, Shadow);
            I->SetIntProp(50, S);
            I->SetIntProp(51, S);
            I->SetBorderStyle(Case.Style);
        });
        auto N = [](Integer V) { return std::to_string(V); };
        auto Pos = [&](Integer DX, Integer DY) { return "+" + N(X + DX) + "+" + N(Y + DY); };
        // The whole area is first filled with Body; the strips are then laid over its outer B
        // pixels at 127/255, so Body shows through them.
        std::vector<std::string> Args { "-fill", Hex(Body), "-draw",
            "rectangle " + N(X) + "," + N(Y) + " " + N(X + W - 1) + "," + N(Y + H - 1) };
        // Only the raised case has a shift: with S = 3 the bands run along y 53 to 55 from x 23 to
        // 70, and along x 68 to 70 from y 18 down to 55.
        if (S > 0)
            Args.insert(Args.end(),
                { "-fill", Hex(Shadow), "-draw",
                    "rectangle " + N(X + S) + "," + N(Y + H) + " " + N(X + W + S - 1) + "," + N(Y + H + S - 1), "-draw",
                    "rectangle " + N(X + W) + "," + N(Y + S) + " " + N(X + W + S - 1) + "," + N(Y + H + S - 1) });
        // One strip: its gradient, its mitred coverage (i, j within the
        // strip), laid over at the strip's place.
        auto Strip = [&](bool Across, Integer SW, Integer SH, const std::string& From, const std::string& To,
                         const std::string& Covered, const std::string& At) {
            // This convert's "south" setting does not run downwards: across
            // strips are made running east and turned.
            const std::string Grow = Across ? N(SH + 1) + "x" + N(SW) : N(SW + 1) + "x" + N(SH);
            // Each strip is a gradient one pixel longer than the strip, cropped back to SW by SH
            // so the far colour To is never reached: with B = 4 the rows lie 0, 1/4, 2/4 and 3/4
            // of the way. A black mask run through -fx holds 127/255 where Covered is true and 0
            // elsewhere. copyopacity makes that mask the strip's alpha, and the result is laid
            // over at At.
            Args.insert(Args.end(),
                { "(", "-size", Grow, "-define", "gradient:direction=east", "gradient:" + From + "-" + To, "-rotate",
                    Across ? "90" : "0", "-crop", N(SW) + "x" + N(SH) + "+0+0", "+repage", "(", "-size",
                    N(SW) + "x" + N(SH), "xc:black", "-fx", Covered + " ? 127/255 : 0", ")", "-alpha", "off",
                    "-compose", "copyopacity", "-composite", ")", "-geometry", At, "-compose", "over", "-composite" });
        };
        const std::string C = Hex(Edge);
        // In -fx, i and j are a pixel's column and row and w, h are the strip's size. The top
        // strip takes i > j and i + j < 47, so on row 0 it covers columns 1 to 46; the corner
        // pixel 0,0 fails i > j and goes to the left strip, whose i <= j takes it.
        Strip(true, W, B, Case.TopLeft, C, "i > j && i + j < w - 1", Pos(0, 0));
        Strip(false, B, H, Case.TopLeft, C, "i <= j && i + j <= h - 1", Pos(0, 0));
        // The bottom strip's row 0 is its inner row: there it covers columns 4 to 43 (i + j >= 4,
        // i - j < 44), widening by one pixel on each side per row outwards.
        Strip(true, W, B, C, Case.BottomRight, "i + j >= " + N(B) + " && i - j < w - " + N(B), Pos(0, H - B));
        // The right strip sits at W - B; its column 0 runs from row 3 to row 34 (i + j >= 3, j - i
        // <= 34), and it grows by one row at each end per column outwards.
        Strip(false, B, H, C, Case.BottomRight, "i + j >= " + N(B - 1) + " && j - i <= h - " + N(B), Pos(W - B, 0));
        Scene.Check(Page.get(), Args, Case.Name);
    }
    {
        // The shadow copy, offset 4, is drawn first and the body over it inside one 44 by 34
        // layer. Only then is the layer's alpha multiplied by 153/255 (0.600000), so the shadow
        // does not show through the body.
        SCOPED_TRACE("rectangle shape with its shadow copy at 60 %");
        auto Page = Scene.Page();
        AddItem<TXDShapeItem>(Page.get(), [&](TXDShapeItem* I) {
            I->SetIntProp(dipLeft, 20);
            I->SetIntProp(dipTop, 15);
            I->SetIntProp(dipWidth, 40);
            I->SetIntProp(dipHeight, 30);
            I->SetColorProp(100, Body);
            I->SetColorProp(50, Shadow);
            I->SetIntProp(50, 4);
            I->SetIntProp(51, 4);
            I->SetByteProp(0, 153);
        });
        Scene.Check(Page.get(),
            { "(", "-size", "44x34", "xc:none", "-fill", Hex(Shadow), "-draw", "rectangle 4,4 43,33", "-fill",
                Hex(Body), "-draw", "rectangle 0,0 39,29", "-channel", "A", "-evaluate", "multiply",
                std::to_string(153 / 255.0), "+channel", ")", "-geometry", "+20+15", "-compose", "over", "-composite" },
            "shape");
    }
    {
        // Percent(100) is 39.215686 %, not a full colorize: each channel is moved that far towards
        // black and then that far towards white, so v becomes about 0.608 v, then that plus 0.392
        // of what is left to 255.
        SCOPED_TRACE("background fade towards its colour and white");
        auto Page = Scene.Page();
        TXDBgItem* Bg = Page->GetBgItem();
        Bg->SetColorProp(100, 0);
        Bg->SetByteProp(0, 155);
        Scene.Check(Page.get(),
            { "-fill", "black", "-colorize", Percent(100), "-fill", "white", "-colorize", Percent(100) }, "bg-fade");
    }
    {
        // The mark's red channel less 105 levels (105 × 257 on convert's 16-bit scale) becomes a
        // grey layer: 240 - 105 = 135 inside the bright rectangle, 0 on the black. It is
        // subtracted at 41,31 and added at 40,30. So at page 48,35 (mark 8,5) the photo gains 135,
        // at 62,45 it loses 135, and inside, e.g. at 50,37, both steps cancel.
        SCOPED_TRACE("raised embossing of a bright picture");
        auto Page = Scene.Page();
        const std::string Mark = U8(Scene.Folder.File("mark.png"));
        RunTool({ "convert", "-size", "30x20", "xc:black", "-fill", "#f0f0f0", "-draw", "rectangle 8,5 21,14", Mark });
        AddItem<TXDImageItem>(Page.get(), [&](TXDImageItem* I) {
            I->SetIntProp(dipLeft, 40);
            I->SetIntProp(dipTop, 30);
            I->SetIntProp(dipWidth, 30);
            I->SetIntProp(dipHeight, 20);
            I->SetImageStyle(isBlendRaised);
            I->SetByteProp(150, 100);
            EXPECT_TRUE(I->Image()->LoadFromFile(S(Mark), false));
        });
        // Grey = red - (255 - 150); lifted at (40, 30), sunk one pixel
        // further right and down.
        Scene.Check(Page.get(),
            { "(", Mark, "-channel", "R", "-separate", "+channel", "-evaluate", "subtract", std::to_string(105 * 257),
                "-set", "colorspace", "sRGB", "-colorspace", "sRGB", "-type", "TrueColor", "-write", "mpr:grey",
                "+delete", ")", "mpr:grey", "-geometry", "+41+31", "-compose", "minus_src", "-composite", "mpr:grey",
                "-geometry", "+40+30", "-compose", "plus", "-composite" },
            "emboss");
    }
}

}
