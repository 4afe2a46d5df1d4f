/*
 * Implements stored blobs and their holders. TXStreamObject keeps its bytes in an owned memory
 * stream and fills it from another blob, a stream or a file. It writes the bytes as the binary
 * property "Data" or, when compressed, as "CData", and inflates them on read within a size cap.
 * The sized subclass adds width and height. The collection items and the stream box each wrap one
 * blob and pass assignment, clearing and emptiness through to it.
 */
#include "framework/core/XCore.Streams.Containers.h"
#include "platform/rtl/ComponentText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/TypInfo.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.ZLib.h"

X_REGISTER_CLASS(TXStreamObject)
X_REGISTER_CLASS(TXCustomSizeStreamObject)
X_REGISTER_CLASS(TXCustomStreamItem)
X_REGISTER_CLASS(TXStreamItem)
X_REGISTER_CLASS(TXStreamBox)

X_PUBLISHED(TXStreamObject)
{
    X_PROP(Name, GetName, SetName);
    X_PROP(Compressed, Compressed, SetCompressed);
    X_PROP(DataClass, DataClass, SetDataClass);
    // DataStream is read-only and is stored only when StoreData allows it.
    X_PROP_READONLY(DataStream, DataStream).Stored(&TXStreamObject::StoreData);
    X_PROP(FileName, FileName, SetFileName);
    X_PROP(Version, Version, SetVersion);
    X_PROP(Size, Size, SetSize);
    X_PROP_DATETIME(TimeStamp, TimeStamp, SetTimeStamp);
}

X_PUBLISHED(TXCustomSizeStreamObject)
{
    X_PROP(Width, Width, SetWidth);
    X_PROP(Height, Height, SetHeight);
}

X_PUBLISHED(TXCustomStreamItem)
{
    X_PROP(Name, GetName, SetName);
}

X_PUBLISHED(TXStreamItem)
{
    X_PROP_READONLY(Data, Data);
}

X_PUBLISHED(TXStreamBox)
{
    X_PROP_READONLY(Data, Data);
}

namespace {

// Inflating reads the value in blocks of this size.
constexpr Int64 InflateBlock = 65536;

// Replaces Dest's contents with the whole of Source, taken from its start; an empty Source leaves
// Dest empty.
void CopyWhole(TStream* Source, TMemoryStream* Dest)
{
    Dest->Clear();
    if (Source->Size() > 0)
        Dest->CopyFrom(Source, 0);
}

}

// ---- TXStreamObject ----

void TXStreamObject::Init()
{
    inherited::Init();
    if (!FDataStream)
        FDataStream = MakeOwned<TMemoryStream>();
    // A new blob is stored, and kept plain until it is told otherwise.
    FStoreData = true;
    FCompressed = false;
}

void TXStreamObject::Clear()
{
    inherited::Clear();
    FDataClass.clear();
    FFileName.clear();
    FVersion.clear();
    if (FDataStream)
        FDataStream->Clear();
    FSize = 0;
    FTimeStamp = 0;
}

bool TXStreamObject::IsEmpty()
{
    // Emptiness follows the bytes held, not FSize, which a caller can set freely.
    return !FDataStream || FDataStream->Size() == 0;
}

bool TXStreamObject::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXStreamObject>(Source)) {
        if (Other != this) {
            FDataClass = Other->FDataClass;
            FDataStream->Clear();
            // The source is rewound before the copy, and FSize takes the count that CopyFrom
            // returns, which is 0 for an empty source.
            Other->FDataStream->SetPosition(0);
            FSize = Other->FDataStream->Size() > 0 ? FDataStream->CopyFrom(Other->FDataStream.get(), 0) : 0;
            // A copy is kept, not grown: without the growth room, thousands of
            // small copies (found files' thumbnails) take what they hold.
            FDataStream->SetCapacity(FDataStream->Size());
            FDataStream->SetPosition(0);
            FFileName = Other->FFileName;
            FVersion = Other->FVersion;
            FTimeStamp = Other->FTimeStamp;
            FCompressed = Other->FCompressed;
        }
    }
    // The name, not the language id.
    return TXNamedPersistent::AssignFrom(Source);
}

bool TXStreamObject::LoadFromObject(TObject* Source)
{
    // Clear runs first, so a Source that is not a blob leaves this one empty and returns false.
    Clear();
    auto* Other = DynamicCast<TXStreamObject>(Source);
    if (!Other)
        return false;
    Assign(Other);
    return true;
}

bool TXStreamObject::LoadFromStream(const String& ADataClass, TStream* Source)
{
    Clear();
    // A null Source fails without a copy, and a copy that XGuarded reports as failed is cleared
    // again, so no partial bytes or DataClass remain.
    const bool Loaded = Source && XGuarded(xecNone, false, [&] {
        FDataClass = ADataClass;
        CopyWhole(Source, FDataStream.get());
        FSize = FDataStream->Size();
        FDataStream->SetPosition(0);
    });
    if (!Loaded)
        Clear();
    return Loaded;
}

bool TXStreamObject::LoadFromFile(const String& AFileName, bool Flag)
{
    Clear();
    // On failure the blob is cleared, so the bytes and DataClass are never left half set.
    const bool Loaded = XGuarded(xecNone, false, [&] {
        FDataStream->LoadFromFile(AFileName);
        FDataClass = AnsiLowerCase(ExtractFileExt(AFileName));
        FSize = FDataStream->Size();
        FDataStream->SetPosition(0);
    });
    if (!Loaded)
        Clear();
    return Loaded;
}

bool TXStreamObject::HasPlainData()
{
    // A non-empty stored blob writes exactly one of the two binary properties, chosen by
    // FCompressed.
    return FStoreData && !IsEmpty() && !FCompressed;
}

bool TXStreamObject::HasCompressedData()
{
    return FStoreData && !IsEmpty() && FCompressed;
}

void TXStreamObject::DefineProperties(TFiler* Filer)
{
    inherited::DefineProperties(Filer);
    // Both properties are defined on every filer so that either one can be read back; the last
    // argument decides which of them a write stores.
    Filer->DefineBinaryProperty(
        u"Data", [this](TStream* S) { ReadPlainData(S); }, [this](TStream* S) { WritePlainData(S); }, HasPlainData());
    Filer->DefineBinaryProperty(
        u"CData", [this](TStream* S) { ReadCompressedData(S); }, [this](TStream* S) { WriteCompressedData(S); },
        HasCompressedData());
}

void TXStreamObject::ReadPlainData(TStream* Stream)
{
    FDataStream->Clear();
    // The filer's stream is read from its start into the blob's own bytes.
    Stream->SetPosition(0);
    CopyWhole(Stream, FDataStream.get());
    FDataStream->SetPosition(0);
}

void TXStreamObject::WritePlainData(TStream* Stream)
{
    FDataStream->SaveToStream(Stream);
}

void TXStreamObject::ReadCompressedData(TStream* Stream)
{
    FDataStream->Clear();
    // Inside a load, every blob draws on the load's one budget.
    TXLoadBudget Budget;
    try {
        Stream->SetPosition(0);
        TOwnedPtr<TXZDecompressionStream> Inflater(New<TXZDecompressionStream>(Stream));
        // Reading in 64 KiB blocks and checking the running size after each one stops a value that
        // inflates hugely soon after it passes xzMaxInflatedSize, not after all of it is in
        // memory.
        std::vector<Byte> Block(static_cast<size_t>(InflateBlock));
        for (;;) {
            Int64 N = Inflater->DecompressBuffer(Block.data(), InflateBlock, nullptr);
            if (N > 0)
                FDataStream->WriteBuffer(Block.data(), N);
            if (FDataStream->Size() > xzMaxInflatedSize)
                throw EZDecompressionError(u"Stored data too large");
            // A short block means there is no more output: 100000 inflated bytes come as 65536 and
            // then 34464, and exactly 65536 bytes take one more call that returns 0.
            if (N < InflateBlock)
                break;
        }
        // Output that ends before the end of the zlib stream means the stored value was cut short.
        if (!Inflater->Finished())
            throw EZDecompressionError(u"Stored data cut short");
        FDataStream->SetPosition(0);
    } catch (const ELoadBudgetError& E) {
        // Not damage: the load holds more than it may. The whole load is
        // refused, not this blob alone.
        FDataStream->Clear();
        SetXErrorOnce(xecReadFailed, 0, E.Message(), false);
        throw EOutOfMemory(E.Message());
    } catch (const std::exception& E) {
        // Part of the data is no data: the blob stays empty and the load fails.
        FDataStream->Clear();
        SetXErrorOnce(xecReadFailed, 0, UTF8ToString(E.what()), false);
        throw EReadError(u"Stored data \"" + Name() + u"\" cannot be decompressed");
    }
}

void TXStreamObject::WriteCompressedData(TStream* Stream)
{
    try {
        // The data is compressed into a separate stream first, and the inner scope destroys the
        // deflater after Finish, so Packed is complete before it is copied out.
        TOwnedPtr<TMemoryStream> Packed(New<TMemoryStream>());
        {
            TOwnedPtr<TXZCompressionStream> Deflater(New<TXZCompressionStream>(Packed.get(), xzlDefault));
            Deflater->CompressStream(FDataStream.get(), 0, nullptr);
            Deflater->Finish();
        }
        // Only a complete value reaches the writer.
        Packed->SaveToStream(Stream);
    } catch (const std::exception& E) {
        SetXErrorOnce(xecWriteFailed, 0, UTF8ToString(E.what()), false);
        throw EWriteError(u"Stored data \"" + Name() + u"\" cannot be compressed");
    }
}

// ---- TXCustomSizeStreamObject ----

void TXCustomSizeStreamObject::Clear()
{
    inherited::Clear();
    FWidth = 0;
    FHeight = 0;
}

bool TXCustomSizeStreamObject::AssignFrom(TPersistent* Source)
{
    // Width and height are copied only from another sized blob; everything else comes from the
    // inherited assignment.
    if (auto* Other = DynamicCast<TXCustomSizeStreamObject>(Source)) {
        FWidth = Other->FWidth;
        FHeight = Other->FHeight;
    }
    return inherited::AssignFrom(Source);
}

// ---- stream items ----

bool TXCustomStreamItem::AssignFrom(TPersistent* Source)
{
    // Only an item that has a blob takes data, either from another item's blob or from a bare blob
    // given as Source.
    if (FData) {
        if (auto* Item = DynamicCast<TXCustomStreamItem>(Source)) {
            if (Item->FData)
                FData->Assign(Item->FData.get());
        } else if (auto* Blob = DynamicCast<TXStreamObject>(Source)) {
            FData->Assign(Blob);
        }
    }
    return inherited::AssignFrom(Source);
}

void TXCustomStreamItem::SetStoreData(bool Value)
{
    // StoreData is passed down to the blob, which decides whether its bytes are written.
    inherited::SetStoreData(Value);
    if (FData)
        FData->SetStoreData(Value);
}

void TXCustomStreamItem::Clear()
{
    inherited::Clear();
    if (FData)
        FData->Clear();
}

bool TXCustomStreamItem::IsEmpty()
{
    // An item without a blob counts as empty.
    return !FData || FData->IsEmpty();
}

void TXStreamItem::Init()
{
    inherited::Init();
    // TXStreamItem supplies a plain blob, since the base item makes none of its own.
    if (!FData)
        FData = MakeOwned<TXStreamObject>();
}

// ---- TXStreamBox ----

void TXStreamBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // NewData lets subclasses choose the blob class, and the box owns whatever it returns.
    FData.reset(NewData());
}

bool TXStreamBox::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXStreamBox>(Source)) {
        // Blobs are copied only when both boxes have one.
        if (FData && Other->FData)
            FData->Assign(Other->FData.get());
    }
    return inherited::AssignFrom(Source);
}
