/*
 * Records canvas calls as metafile records, stores them in the XMF1/XMF2 stream form, and replays
 * them stretched into a bitmap. TMetafileCanvas turns each call into a TRecord: Record takes the
 * brush and pen, RecordText adds the text and font, and RecordPicture attaches a PNG that copies
 * of the records share. LoadFromStream checks every count against the bytes left before
 * allocating, and it replaces the records only after all of them are read. Draw maps each point by
 * the frame's two scales; text in a frame of another shape goes through DrawStretchedText. After
 * TextOut the pen's end is kept pending and measured only when SettledPenPos is asked.
 */
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/FontSystem.h"
#include "platform/gdi/PngImage.h"
#include "platform/rtl/Streams.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

X_REGISTER_CLASS(TMetafile)
X_REGISTER_CLASS(TMetafileCanvas)

namespace {

// The form without picture records: reading it refuses kind mkPicture.
constexpr char Magic[4] = { 'X', 'M', 'F', '1' };
// The same with picture records.
constexpr char MagicWithPictures[4] = { 'X', 'M', 'F', '2' };
// Deflate packs at most 1032 bytes into one; a PNG's pixels can be no more
// than that many per byte of its data (8 per byte at one bit a pixel).
constexpr Int64 MaxPixelsPerPngByte = 1032 * 8;
// Kind, brush colour and style, pen colour, width and style, point count.
constexpr Int64 RecordHeaderSize = 1 + 4 + 1 + 4 + 4 + 1 + 4;

// Raw bytes in the host's order; a short read during LoadFromStream is turned into "Metafile cut
// short" by its EReadError handler.
template<class T>
T ReadValue(TStream* S)
{
    T V {};
    S->ReadBuffer(&V, sizeof V);
    return V;
}

template<class T>
void WriteValue(TStream* S, T V)
{
    S->WriteBuffer(&V, sizeof V);
}

// A UTF-8 string after its byte count, checked against what is left.
String ReadText(TStream* S)
{
    // The count is checked before the string is allocated, so a damaged count cannot allocate more
    // than the stream holds.
    const Cardinal Length = ReadValue<Cardinal>(S);
    if (Int64(Length) > S->Size() - S->Position())
        throw EInvalidGraphic(u"Metafile cut short");
    std::string Bytes(Length, '\0');
    S->ReadBuffer(Bytes.data(), Length);
    return UTF8ToString(Bytes);
}

void WriteText(TStream* S, const String& Text)
{
    const std::string Bytes = StringToUTF8(Text);
    WriteValue<Cardinal>(S, Cardinal(Bytes.size()));
    S->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
}

bool IsText(TMetafile::TKind Kind)
{
    return Kind == TMetafile::mkTextOut || Kind == TMetafile::mkDrawText;
}

// Frees through TObjectFree when the last copy of the records lets go, so copied metafiles share
// one picture.
std::shared_ptr<const TPngImage> SharedPng(TOwnedPtr<TPngImage> Png)
{
    return std::shared_ptr<const TPngImage>(Png.release(), TObjectFree());
}

// A PNG after its byte count. Its header's size is checked against its
// bytes before anything is decoded, so a small record never becomes a
// large picture.
std::shared_ptr<const TPngImage> ReadPicture(TStream* S)
{
    // A PNG's width and height sit at offsets 16 and 20 (its IHDR chunk), so fewer than 24 bytes
    // cannot hold them.
    const Cardinal Length = ReadValue<Cardinal>(S);
    if (Int64(Length) > S->Size() - S->Position() || Length < 24)
        throw EInvalidGraphic(u"Metafile cut short");
    TOwnedPtr<TMemoryStream> Bytes(MakeOwned<TMemoryStream>());
    Bytes->CopyFrom(S, Length);
    const Byte* Head = static_cast<const Byte*>(Bytes->Memory());
    const Int64 W = PngUInt32(Head + 16), H = PngUInt32(Head + 20);
    // Example: a 1000-byte record allows 8,256,000 pixels, so a header claiming 4000 × 4000 =
    // 16,000,000 is refused before decoding.
    if (W * H > Int64(Length) * MaxPixelsPerPngByte)
        throw EInvalidGraphic(u"Damaged metafile picture");
    // Rewinds so the PNG loader starts at the copied signature.
    Bytes->SetPosition(0);
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->LoadFromStream(Bytes.get());
    return SharedPng(std::move(Png));
}

// Writes the encoded size first, the count ReadPicture expects; the cast is needed because
// SaveToStream is not const.
void WritePicture(TStream* S, const TPngImage* Png)
{
    TOwnedPtr<TMemoryStream> Bytes(MakeOwned<TMemoryStream>());
    const_cast<TPngImage*>(Png)->SaveToStream(Bytes.get());
    WriteValue<Cardinal>(S, Cardinal(Bytes->Size()));
    S->WriteBuffer(Bytes->Memory(), Bytes->Size());
}

} // namespace

// Both sizes pass CheckGraphicSize before either is stored.
void TMetafile::SetSize(Integer AWidth, Integer AHeight)
{
    CheckGraphicSize(AWidth, AHeight);
    FWidth = AWidth;
    FHeight = AHeight;
}

void TMetafile::LoadFromStream(TStream* Stream)
{
    // 44 bytes are peeked to recognise an enhanced metafile; 16 are the least our form has: magic,
    // width, height and count.
    Byte Head[44] = {};
    const Int64 Start = Stream->Position();
    const Int64 Got = Stream->Read(Head, sizeof Head);
    // An enhanced metafile: record type 1 first, " EMF" at offset 40.
    if (Got >= 44 && Head[0] == 1 && Head[1] == 0 && Head[2] == 0 && Head[3] == 0 &&
        std::memcmp(Head + 40, " EMF", 4) == 0)
        throw EInvalidGraphic(u"Enhanced metafiles are not supported");
    const bool WithPictures = Got >= 16 && std::memcmp(Head, MagicWithPictures, 4) == 0;
    if (Got < 16 || (std::memcmp(Head, Magic, 4) != 0 && !WithPictures))
        throw EInvalidGraphic(u"Not a metafile");
    // Skips the magic: the peek may have read well past it.
    Stream->SetPosition(Start + 4);
    try {
        const Integer W = ReadValue<Integer>(Stream), H = ReadValue<Integer>(Stream);
        CheckGraphicSize(W, H);
        const Cardinal Count = ReadValue<Cardinal>(Stream);
        // Every count is checked against the bytes that are left.
        Int64 Left = Stream->Size() - Stream->Position();
        // Example: a count of 2 with 30 bytes left fails, as 2 × 19 = 38 > 30.
        if (Int64(Count) * RecordHeaderSize > Left)
            throw EInvalidGraphic(u"Metafile cut short");
        // Built in a local, so any throw leaves the old size and records in place.
        std::vector<TRecord> Records(Count);
        for (TRecord& R : Records) {
            const Byte Kind = ReadValue<Byte>(Stream);
            // XMF1 allows kinds up to mkDrawText; XMF2 also allows mkPicture.
            if (Kind > (WithPictures ? mkPicture : mkDrawText))
                throw EInvalidGraphic(u"Unknown metafile record");
            R.Kind = TKind(Kind);
            R.BrushColor = ReadValue<TColor>(Stream);
            // Any nonzero byte means clear, as SaveToStream writes 1 for bsClear.
            R.BrushStyle = ReadValue<Byte>(Stream) ? bsClear : bsSolid;
            R.PenColor = ReadValue<TColor>(Stream);
            // A width below 1, zero or negative, becomes 1.
            R.PenWidth = std::max(1, ReadValue<Integer>(Stream));
            R.PenStyle = ReadValue<Byte>(Stream) ? psClear : psSolid;
            const Cardinal Points = ReadValue<Cardinal>(Stream);
            Left = Stream->Size() - Stream->Position();
            // Each point is two 4-byte integers.
            if (Int64(Points) * 8 > Left)
                throw EInvalidGraphic(u"Metafile cut short");
            R.Points.resize(Points);
            for (TPoint& P : R.Points) {
                P.X = ReadValue<Integer>(Stream);
                P.Y = ReadValue<Integer>(Stream);
            }
            if (IsText(R.Kind)) {
                R.Text = ReadText(Stream);
                R.Format = ReadValue<Cardinal>(Stream);
                R.FontName = ReadText(Stream);
                R.FontHeight = ReadValue<Integer>(Stream);
                // Only the low four bits of the style byte are kept.
                R.FontStyle = ReadValue<Byte>(Stream) & 0x0F;
                R.FontColor = ReadValue<TColor>(Stream);
                const Byte Quality = ReadValue<Byte>(Stream);
                // An out-of-range quality falls back to fqDefault rather than failing.
                R.FontQuality = Quality <= fqClearTypeNatural ? TFontQuality(Quality) : fqDefault;
                // TextOut needs one point and DrawText two; Draw skips text with other counts, but
                // loading refuses them.
                if (R.Points.size() != (R.Kind == mkTextOut ? 1u : 2u))
                    throw EInvalidGraphic(u"Damaged metafile text record");
            }
            if (R.Kind == mkPicture) {
                if (R.Points.size() != 2)
                    throw EInvalidGraphic(u"Damaged metafile picture");
                R.Picture = ReadPicture(Stream);
            }
        }
        FWidth = W;
        FHeight = H;
        // Swapped only after every record read without a throw.
        FRecords.swap(Records);
    } catch (const EReadError&) {
        throw EInvalidGraphic(u"Metafile cut short");
    }
}

void TMetafile::SaveToStream(TStream* Stream)
{
    // XMF2 is written only when a picture record exists, so files without pictures stay readable
    // as XMF1.
    const bool WithPictures =
        std::any_of(FRecords.begin(), FRecords.end(), [](const TRecord& R) { return R.Kind == mkPicture; });
    Stream->WriteBuffer(WithPictures ? MagicWithPictures : Magic, 4);
    WriteValue<Integer>(Stream, FWidth);
    WriteValue<Integer>(Stream, FHeight);
    WriteValue<Cardinal>(Stream, Cardinal(FRecords.size()));
    for (const TRecord& R : FRecords) {
        WriteValue<Byte>(Stream, R.Kind);
        WriteValue<TColor>(Stream, R.BrushColor);
        WriteValue<Byte>(Stream, R.BrushStyle == bsClear);
        WriteValue<TColor>(Stream, R.PenColor);
        WriteValue<Integer>(Stream, R.PenWidth);
        WriteValue<Byte>(Stream, R.PenStyle == psClear);
        WriteValue<Cardinal>(Stream, Cardinal(R.Points.size()));
        for (const TPoint& P : R.Points) {
            WriteValue<Integer>(Stream, P.X);
            WriteValue<Integer>(Stream, P.Y);
        }
        if (IsText(R.Kind)) {
            WriteText(Stream, R.Text);
            WriteValue<Cardinal>(Stream, R.Format);
            WriteText(Stream, R.FontName);
            WriteValue<Integer>(Stream, R.FontHeight);
            WriteValue<Byte>(Stream, Byte(R.FontStyle));
            WriteValue<TColor>(Stream, R.FontColor);
            WriteValue<Byte>(Stream, Byte(R.FontQuality));
        }
        if (R.Kind == mkPicture)
            WritePicture(Stream, R.Picture.get());
    }
}

namespace {

// The record's font at Scale times its height (the font grows with the
// frame's height), never shrunk to nothing.
void SetRecordedFont(TFont* F, const TMetafile::TRecord& R, double Scale)
{
    F->SetName(R.FontName);
    // Example: height -12 at scale 0.03 gives -0.36, rounded to 0, which the next line turns into
    // -1 so the sign and some size are kept.
    const double Height = std::clamp(std::nearbyint(R.FontHeight * Scale), -1e6, 1e6);
    F->SetHeight(Integer(Height == 0 && R.FontHeight != 0 ? (R.FontHeight < 0 ? -1 : 1) : Height));
    F->SetStyle(R.FontStyle);
    F->SetQuality(R.FontQuality);
}

// Text of a frame stretched to another shape than the recorded one: drawn
// as coverage at the height's scale on both axes, that coverage stretched
// to the frame, and the font's colour laid on Dest through it. A font
// cannot be made wider alone.
void DrawStretchedText(TBitmap* Dest, const TRect& Frame, const TRect& Clip, double SX, double SY,
    const TMetafile::TRecord& R, std::span<const TPoint> Source)
{
    // W and H are the frame; W / SX is the recorded width, so W × Across / SX is the coverage
    // width at that scale across.
    const Integer W = Frame.Width(), H = Frame.Height();
    // A coverage far beyond the frame is not made (nor measured for): the
    // frame is too thin for text to show.
    auto TooLarge = [&](double Across) { return std::ceil(W * Across / SX) * H > 64.0 * 1024 * 1024; };
    if (W <= 0 || H <= 0 || TooLarge(SY))
        return;
    // A font's advances do not grow in step with its height (hinting): a
    // line as wide as its frame at the recorded size may be wider at the
    // height's scale, and its last letters were cut. The coverage widens by
    // that growth, so the line keeps its share of the frame.
    double Growth = 1;
    // Only single-line text is measured for growth; text with line breaks or word wrapping keeps a
    // growth of 1.
    const bool OneLine =
        R.Text.find(u'\n') == String::npos && (R.Kind == TMetafile::mkTextOut || !(R.Format & DT_WORDBREAK));
    if (OneLine && !R.Text.empty()) {
        TOwnedPtr<TBitmap> Probe(MakeOwned<TBitmap>());
        Probe->SetSize(1, 1);
        TCanvas* C = Probe->Canvas();
        SetRecordedFont(C->Font(), R, 1);
        const Integer Recorded = C->TextWidth(R.Text);
        SetRecordedFont(C->Font(), R, SY);
        // Example: 50 pixels recorded and SY = 2 would give 100; a measured 110 gives a growth of
        // 1.1. The result is clamped to 1..2.
        if (Recorded > 0)
            Growth = std::clamp(C->TextWidth(R.Text) / (Recorded * SY), 1.0, 2.0);
    }
    const double MX = SY * Growth; // the coverage's scale across
    if (TooLarge(MX))
        return;
    // The coverage's width, at least one pixel.
    const Integer MW = Integer(std::clamp(std::ceil(W * MX / SX), 1.0, 1e9));
    // Only the part of the frame that shows is stretched (a frame far
    // larger than its bitmap costs what the bitmap does), and nothing is
    // made for a frame that does not show.
    TRect Box = Clip;
    // The visible box is the clip, the frame and the bitmap intersected.
    Box.Left = std::max({ Box.Left, Frame.Left, 0 });
    Box.Top = std::max({ Box.Top, Frame.Top, 0 });
    Box.Right = std::min({ Box.Right, Frame.Right, Dest->Width() });
    Box.Bottom = std::min({ Box.Bottom, Frame.Bottom, Dest->Height() });
    if (Box.IsEmpty())
        return;
    TOwnedPtr<TBitmap> Mask(MakeOwned<TBitmap>());
    Mask->SetPixelFormat(pf24bit);
    Mask->SetSize(MW, H);
    // White text on black, so any channel of the coverage gives the text's alpha.
    Mask->Fill(TColor(0));
    {
        TOwnedPtr<TCanvas> C(MakeOwned<TCanvas>(Mask.get()));
        SetRecordedFont(C->Font(), R, SY);
        C->Font()->SetColor(TColor(0xFFFFFF));
        C->Brush()->SetStyle(bsClear);
        // No frame offset: the coverage's origin is the frame's top-left in recorded points scaled
        // by MX and SY.
        auto Map = [&](TPoint P) {
            auto Coord = [](double V) { return Integer(std::clamp(std::nearbyint(V), -1e9, 1e9)); };
            return Point(Coord(P.X * MX), Coord(P.Y * SY));
        };
        if (R.Kind == TMetafile::mkTextOut && Source.size() == 1) {
            const TPoint P = Map(Source[0]);
            C->TextOut(P.X, P.Y, R.Text);
        } else if (Source.size() == 2) {
            const TPoint A = Map(Source[0]), B = Map(Source[1]);
            TRect Box = ::Rect(A.X, A.Y, B.X, B.Y);
            // DT_CALCRECT is cleared so the text is drawn, not only measured.
            C->DrawText(R.Text, Box, R.Format & ~DT_CALCRECT);
        }
    }
    TOwnedPtr<TBitmap> Wide(MakeOwned<TBitmap>());
    Wide->SetPixelFormat(pf24bit);
    Wide->SetSize(Box.Width(), Box.Height());
    // Offsets are computed in 64 bits and clamped, since frame edges may lie far from the box.
    auto Off = [](Integer V, Integer By) { return Integer(std::clamp<Int64>(Int64(V) - By, INT32_MIN, INT32_MAX)); };
    // The frame is placed relative to the box, so only the visible part is stretched into Wide.
    StretchDraw(Wide.get(),
        ::Rect(Off(Frame.Left, Box.Left), Off(Frame.Top, Box.Top), Off(Frame.Right, Box.Left),
            Off(Frame.Bottom, Box.Top)),
        Mask.get(), smHalftone);
    const TColor Ink = R.FontColor;
    // Channel[0] takes bits 16–23 of the colour and is written to each pixel's first byte.
    const Integer Channel[3] = { Integer((Ink >> 16) & 0xFF), Integer((Ink >> 8) & 0xFF), Integer(Ink & 0xFF) };
    const Integer DB = Dest->BytesPerPixel();
    for (Integer Y = Box.Top; Y < Box.Bottom; ++Y) {
        const Byte* M = Wide->ScanLine(Y - Box.Top);
        Byte* D = Dest->ScanLine(Y) + size_t(Box.Left) * DB;
        for (Integer X = Box.Left; X < Box.Right; ++X, M += 3, D += DB) {
            // The green channel of the stretched coverage serves as alpha; zero leaves the pixel
            // untouched.
            const Integer A = M[1];
            if (A == 0)
                continue;
            for (Integer I = 0; I < 3; ++I)
                D[I] = Byte((D[I] * (255 - A) + Channel[I] * A + 127) / 255);
        }
    }
}

} // namespace

void TMetafile::Draw(TBitmap* Dest, const TRect& Rect)
{
    if (!Dest || Empty() || Rect.IsEmpty())
        return;
    TOwnedPtr<TCanvas> C(MakeOwned<TCanvas>(Dest));
    C->SetClipRect(Rect);
    // Computed in double from the edges, so wide rectangles cannot overflow. Example: 400 × 400
    // over a 100 × 100 frame gives SX = SY = 4.
    const double SX = (double(Rect.Right) - Rect.Left) / FWidth, SY = (double(Rect.Bottom) - Rect.Top) / FHeight;
    auto Map = [&](TPoint P) {
        auto Coord = [](double V) { return Integer(std::clamp(std::nearbyint(V), -1e9, 1e9)); };
        return Point(Coord(Rect.Left + P.X * SX), Coord(Rect.Top + P.Y * SY));
    };
    std::vector<TPoint> Points;
    for (const TRecord& R : FRecords) {
        C->Brush()->SetColor(R.BrushColor);
        C->Brush()->SetStyle(R.BrushStyle);
        C->Pen()->SetColor(R.PenColor);
        C->Pen()->SetStyle(R.PenStyle);
        // The mean of both scales. Example: width 1 at SX = 4 and SY = 2 gives 3; at least 1.
        C->Pen()->SetWidth(Integer(std::clamp(std::nearbyint(R.PenWidth * (SX + SY) / 2), 1.0, 1e6)));
        Points.clear();
        for (const TPoint& P : R.Points)
            Points.push_back(Map(P));
        switch (R.Kind) {
        case mkFillRect:
        case mkRectangle:
            if (Points.size() == 2) {
                const TRect Box = ::Rect(Points[0].X, Points[0].Y, Points[1].X, Points[1].Y);
                if (R.Kind == mkFillRect)
                    C->FillRect(Box);
                else
                    C->Rectangle(Box);
            }
            break;
        case mkLine:
        case mkPolyline: C->Polyline(Points); break;
        case mkPolygon: C->Polygon(Points); break;
        case mkTextOut:
        case mkDrawText: {
            // A frame of another shape stretches the text to it.
            if (std::abs(SX - SY) > 0.01 * std::max(SX, SY)) {
                // Passes the recorded points, not the mapped ones, since the coverage maps them
                // with its own scales.
                DrawStretchedText(Dest, Rect, C->ClipRect(), SX, SY, R, R.Points);
                break;
            }
            // The font height follows SY only; the width follows from the font.
            SetRecordedFont(C->Font(), R, SY);
            C->Font()->SetColor(R.FontColor);
            if (R.Kind == mkTextOut && Points.size() == 1) {
                C->TextOut(Points[0].X, Points[0].Y, R.Text);
            } else if (Points.size() == 2) {
                TRect Box = ::Rect(Points[0].X, Points[0].Y, Points[1].X, Points[1].Y);
                C->DrawText(R.Text, Box, R.Format & ~DT_CALCRECT);
            }
            break;
        }
        case mkPicture:
            if (Points.size() == 2 && R.Picture)
                C->StretchDraw(::Rect(Points[0].X, Points[0].Y, Points[1].X, Points[1].Y),
                    const_cast<TPngImage*>(R.Picture.get()));
            break;
        }
    }
}

void TMetafile::Assign(TPersistent* Source)
{
    // Null empties both the size and the records.
    if (!Source) {
        FWidth = FHeight = 0;
        FRecords.clear();
        return;
    }
    if (auto* Other = DynamicCast<TMetafile>(Source)) {
        FWidth = Other->FWidth;
        FHeight = Other->FHeight;
        // Copying the records shares their pictures through the shared pointers.
        FRecords = Other->FRecords;
        return;
    }
    inherited::Assign(Source);
}

void TMetafileCanvas::Create(TMetafile* AMetafile)
{
    // No bitmap: the inherited canvas only measures, and everything drawn goes into records.
    inherited::Create(nullptr);
    FMetafile = AMetafile;
}

void TMetafileCanvas::Record(TMetafile::TKind Kind, std::span<const TPoint> Points)
{
    // With no metafile nothing is recorded.
    if (!FMetafile)
        return;
    TMetafile::TRecord R;
    R.Kind = Kind;
    R.BrushColor = Brush()->Color();
    R.BrushStyle = Brush()->Style();
    R.PenColor = Pen()->Color();
    R.PenWidth = Pen()->Width();
    R.PenStyle = Pen()->Style();
    R.Points.assign(Points.begin(), Points.end());
    FMetafile->Add(std::move(R));
}

void TMetafileCanvas::FillRect(const TRect& R)
{
    const TPoint P[2] = { { R.Left, R.Top }, { R.Right, R.Bottom } };
    Record(TMetafile::mkFillRect, P);
}

void TMetafileCanvas::Rectangle(const TRect& R)
{
    const TPoint P[2] = { { R.Left, R.Top }, { R.Right, R.Bottom } };
    Record(TMetafile::mkRectangle, P);
}

void TMetafileCanvas::MoveTo(Integer X, Integer Y)
{
    // An explicit move replaces the position a TextOut left pending.
    FPendingPen.reset();
    inherited::MoveTo(X, Y);
}

std::optional<TPoint> TMetafileCanvas::SettledPenPos() const
{
    // Without pending text the caller's own pen position stands.
    if (!FPendingPen)
        return std::nullopt;
    // Taken and reset here, so one TextOut is measured once.
    const TPendingPen P = std::move(*FPendingPen);
    FPendingPen.reset();
    // Measured in the font the text was recorded in, whatever the canvas's
    // font is now.
    TOwnedPtr<TFont> Font = MakeOwned<TFont>();
    Font->SetName(P.FontName);
    Font->SetHeight(P.FontHeight);
    Font->SetStyle(P.FontStyle);
    Font->SetQuality(P.FontQuality);
    Font->Description();
    Integer Width = 0;
    {
        // The font system's lock is held while the context exists, and the context is released
        // before the lock.
        std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
        PangoContext* Context = FontSystem::NewContext(Font->Quality());
        Width = FontSystem::TextWidth(Context, Font.get(), StringToUTF8(P.Text));
        g_object_unref(Context);
    }
    // The pen ends after the text: X plus its width, clamped to the 32-bit range.
    return Point(Integer(std::clamp<Int64>(Int64(P.X) + Width, INT32_MIN, INT32_MAX)), P.Y);
}

void TMetafileCanvas::LineTo(Integer X, Integer Y)
{
    const TPoint P[2] = { PenPos(), Point(X, Y) };
    Record(TMetafile::mkLine, P);
    // MoveTo also drops any pending text pen.
    MoveTo(X, Y);
}

void TMetafileCanvas::Polyline(std::span<const TPoint> Points)
{
    Record(TMetafile::mkPolyline, Points);
}

void TMetafileCanvas::Polygon(std::span<const TPoint> Points)
{
    Record(TMetafile::mkPolygon, Points);
}

void TMetafileCanvas::TextOut(Integer X, Integer Y, const String& Text)
{
    const TPoint P[1] = { { X, Y } };
    RecordText(TMetafile::mkTextOut, P, Text, 0);
    // MoveTo clears the pending pen, so the pending pen must be set after it.
    MoveTo(X, Y);
    FPendingPen = TPendingPen { X, Y, Text, Font()->Name(), Font()->Height(), Font()->Style(), Font()->Quality() };
}

Integer TMetafileCanvas::DrawText(const String& Text, TRect& R, Cardinal Format)
{
    // With DT_CALCRECT the call only measures, and nothing is recorded.
    if (!(Format & DT_CALCRECT)) {
        const TPoint P[2] = { { R.Left, R.Top }, { R.Right, R.Bottom } };
        RecordText(TMetafile::mkDrawText, P, Text, Format);
    }
    // Without a bitmap the canvas only measures.
    return inherited::DrawText(Text, R, Format);
}

void TMetafileCanvas::RecordText(TMetafile::TKind Kind, std::span<const TPoint> Points, const String& Text,
    Cardinal Format)
{
    if (!FMetafile)
        return;
    // Record appends only with a metafile; the check above guarantees LastRecord is the new one.
    Record(Kind, Points);
    TMetafile::TRecord& R = FMetafile->LastRecord();
    R.Text = Text;
    R.Format = Format;
    R.FontName = Font()->Name();
    R.FontHeight = Font()->Height();
    R.FontStyle = Font()->Style();
    R.FontColor = Font()->Color();
    R.FontQuality = Font()->Quality();
}

void TMetafileCanvas::RecordPicture(const TRect& R, std::shared_ptr<const TPngImage> Picture)
{
    // An empty target rectangle records nothing.
    if (!FMetafile || R.IsEmpty())
        return;
    const TPoint P[2] = { { R.Left, R.Top }, { R.Right, R.Bottom } };
    Record(TMetafile::mkPicture, P);
    FMetafile->LastRecord().Picture = std::move(Picture);
}

void TMetafileCanvas::Draw(Integer X, Integer Y, TGraphic* Graphic)
{
    // Drawn at its own size through StretchDraw.
    if (Graphic && !Graphic->Empty())
        StretchDraw(::Rect(X, Y, X + Graphic->Width(), Y + Graphic->Height()), Graphic);
}

void TMetafileCanvas::StretchDraw(const TRect& R, TGraphic* Graphic)
{
    if (!FMetafile || !Graphic || Graphic->Empty() || R.IsEmpty())
        return;
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    // PNGs and bitmaps are copied directly; other graphics go through GraphicOnWhite first.
    if (DynamicCast<TPngImage>(Graphic) || DynamicCast<TBitmap>(Graphic)) {
        // Kept as they are, transparency and all.
        Png->Assign(Graphic);
    } else {
        Png->Assign(GraphicOnWhite(Graphic).get());
    }
    RecordPicture(R, SharedPng(std::move(Png)));
}

void TMetafileCanvas::CopyRect(const TRect& DestRect, TCanvas* Source, const TRect& SourceRect)
{
    if (!FMetafile || !Source || !Source->Bitmap() || SourceRect.IsEmpty())
        return;
    // The source's pixels as they are now, since the source may change.
    TOwnedPtr<TBitmap> Copy(MakeOwned<TBitmap>());
    // A white background under the copy, taken now so later changes to the source do not show.
    Copy->SetSize(SourceRect.Width(), SourceRect.Height());
    Copy->Fill(clWhite);
    Copy->Canvas()->CopyRect(::Rect(0, 0, SourceRect.Width(), SourceRect.Height()), Source, SourceRect);
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->Assign(Copy.get());
    RecordPicture(DestRect, SharedPng(std::move(Png)));
}
