/*
 * Holds at most one graphic and swaps it in only once a replacement is fully built. SetGraphic,
 * ForceGraphicClass and LoadFromFile each create and fill the new graphic first, and free the old
 * one only afterwards, so a constructor, Assign or load that throws leaves FGraphic as it was.
 * LoadFromFile picks the class by looking up the file's extension in a fixed table and resolving
 * the class name with FindGraphicClass.
 */
#include "platform/gdi/Picture.h"

X_REGISTER_CLASS(TPicture)

namespace {

// Folds only ASCII A–Z in A to lower case and compares it with the lower-case, zero-terminated B.
bool SameExtension(StringView A, const char16_t* B)
{
    size_t I = 0;
    for (; I < A.size() && B[I]; ++I) {
        char16_t C = A[I];
        if (C >= u'A' && C <= u'Z')
            C = char16_t(C - u'A' + u'a');
        if (C != B[I])
            return false;
    }
    // Both strings must end together, so ".jp" does not match ".jpg" and ".jpeg" does not match
    // ".jpe".
    return I == A.size() && !B[I];
}

} // namespace

TGraphicClass GraphicClassOfExtension(StringView Extension)
{
    static const struct {
        const char16_t* Extension;
        const char16_t* ClassName;
    } Formats[] = {
        { u".bmp", u"TBitmap" },
        { u".jpg", u"TJPEGImage" },
        { u".jpeg", u"TJPEGImage" },
        { u".jpe", u"TJPEGImage" },
        { u".jfif", u"TJPEGImage" },
        { u".png", u"TPngImage" },
        { u".ico", u"TIcon" },
        { u".emf", u"TMetafile" },
        { u".wmf", u"TMetafile" },
    };
    // An empty Extension matches no entry, because the first character of every entry is non-zero;
    // a name without a dot therefore yields null.
    for (const auto& F : Formats)
        if (SameExtension(Extension, F.Extension))
            return FindGraphicClass(F.ClassName);
    return nullptr;
}

TPicture::~TPicture()
{
    FreeAndNil(FGraphic);
}

void TPicture::SetGraphic(TGraphic* Value)
{
    TGraphic* Copy = nullptr;
    if (Value) {
        // TOwnedPtr frees the half-built copy if Assign throws. Because the copy is finished
        // before the old graphic is freed, passing the currently held graphic also works.
        TOwnedPtr<TGraphic> New(NewGraphic(Value->ClassType()));
        New->Assign(Value);
        Copy = New.release();
    }
    FreeAndNil(FGraphic);
    FGraphic = Copy;
}

void TPicture::ForceGraphicClass(TGraphicClass Class)
{
    // A held graphic of Class or of a descendant is kept along with its content; a null Class
    // never counts as a match.
    if (FGraphic && Class && FGraphic->InheritsFrom(Class))
        return;
    TGraphic* New = NewGraphic(Class);
    FreeAndNil(FGraphic);
    FGraphic = New;
}

void TPicture::LoadFromFile(const String& FileName)
{
    const size_t Dot = FileName.rfind(u'.');
    const size_t Slash = FileName.rfind(u'/');
    // Only '/' counts as a separator. "a/photo.PNG" gives ".PNG", while "dir.x/file" gives an
    // empty extension because its last dot comes before the last slash.
    String Extension = Dot == String::npos || (Slash != String::npos && Dot < Slash) ? String() : FileName.substr(Dot);
    TGraphicClass Class = GraphicClassOfExtension(Extension);
    if (!Class)
        throw EInvalidGraphic(u"Unknown picture file extension (" + Extension + u")");
    TOwnedPtr<TGraphic> New(NewGraphic(Class));
    New->LoadFromFile(FileName);
    FreeAndNil(FGraphic);
    FGraphic = New.release();
}

void TPicture::SaveToFile(const String& FileName)
{
    if (FGraphic)
        FGraphic->SaveToFile(FileName);
}

void TPicture::Assign(TPersistent* Source)
{
    if (!Source) {
        SetGraphic(nullptr);
    } else if (auto* Other = DynamicCast<TPicture>(Source)) {
        // Assigning a picture to itself keeps its graphic instead of replacing it with a copy of
        // itself.
        if (Other != this)
            SetGraphic(Other->FGraphic);
    } else if (auto* Graphic = DynamicCast<TGraphic>(Source)) {
        SetGraphic(Graphic);
    } else {
        inherited::Assign(Source);
    }
}
