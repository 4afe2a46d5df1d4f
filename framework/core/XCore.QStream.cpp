/*
 * Reads and writes a container as a chain of slots. From xrFirstSlot, each link slot holds a
 * signature, the CRC-32 of the next offset and that offset; the record it points past follows it,
 * and an end slot closes the chain. Scan walks the links once and hands each record to
 * ReadRecordAt, which builds groups and their headers and joins headers to groups by id. Writers
 * append at FEndOffset: AddGroup writes one group record, while BeginHeader, then
 * AddResourceBuffer or AddResourceStream, then EndHeader fill one header's table and link it in.
 * Resource reads and CompactTo work from the groups the scan collected.
 */
#include "framework/core/XCore.QStream.h"
#include "framework/core/XCore.Engine.Worker.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Qi.CRC.h"
#include "framework/core/XCore.Streams.h"
#include "framework/core/XCore.ZLib.h"
#include <cstring>
#include <vector>
#include <zlib.h>

X_REGISTER_CLASS(TXQHeaderObject)
X_REGISTER_CLASS(TXQGroupObject)
X_REGISTER_CLASS(TXQStream)

// The container code reports through its own codes, so it uses the zlib
// stream classes (which raise) rather than the reporting operations.
namespace {
// Block size for streamed CRCs and inflation, 64 KiB.
constexpr Int64 BlockSize = 0x10000;

// Little-endian: Put32 of 0x11223344 stores 44 33 22 11 in P[0..3], Get32 reverses it, and the
// 64-bit pair does the same over 8 bytes.
void Put32(Byte* P, Cardinal V)
{
    for (int I = 0; I < 4; ++I)
        P[I] = Byte(V >> (8 * I));
}

void Put64(Byte* P, Int64 V)
{
    for (int I = 0; I < 8; ++I)
        P[I] = Byte(UInt64(V) >> (8 * I));
}

Cardinal Get32(const Byte* P)
{
    return Cardinal(P[0]) | Cardinal(P[1]) << 8 | Cardinal(P[2]) << 16 | Cardinal(P[3]) << 24;
}

Int64 Get64(const Byte* P)
{
    UInt64 V = 0;
    for (int I = 0; I < 8; ++I)
        V |= UInt64(P[I]) << (8 * I);
    return Int64(V);
}

// Starts from 0, so it equals ContinueCRC from 0 over the same bytes; an empty or null buffer
// gives 0.
Cardinal BufferCRC(const void* Buffer, Int64 Count)
{
    Cardinal CRC = 0;
    CRC32OfBuffer(CRC, Buffer, Count);
    return CRC;
}

[[noreturn]] void ReadFailure()
{
    throw EReadError(RtlText::ReadError);
}

[[noreturn]] void WriteFailure()
{
    throw EWriteError(RtlText::WriteError);
}

// A negative offset, or a seek that lands anywhere else, raises a read error, so no read starts
// from a wrong position.
void Locate(TStream* Stream, Int64 Offset)
{
    if (Offset < 0 || Stream->Seek(Offset, soBeginning) != Offset)
        ReadFailure();
}

void ReadAt(TStream* Stream, Int64 Offset, void* Buffer, Int64 Count)
{
    Locate(Stream, Offset);
    Stream->ReadBuffer(Buffer, Count);
}

void WriteAt(TStream* Stream, Int64 Offset, const void* Buffer, Int64 Count)
{
    // Same test as Locate, but it raises a write error, which the writers' guards turn into a
    // failed write.
    if (Offset < 0 || Stream->Seek(Offset, soBeginning) != Offset)
        WriteFailure();
    Stream->WriteBuffer(Buffer, Count);
}

// The running form of zlib's crc32.
Cardinal ContinueCRC(Cardinal CRC, const Byte* Data, Int64 Count)
{
    return Cardinal(crc32_z(CRC, Data, z_size_t(Count)));
}

// The CRC-32 of Count bytes of Stream from Start; raises when they are not
// all there.
Cardinal RangeCRC(TStream* Stream, Int64 Start, Int64 Count)
{
    Locate(Stream, Start);
    // The block is at least one byte, so Count 0 still allocates and returns 0, which equals
    // BufferCRC of nothing. ReadBuffer raises on a short read, so a truncated range never yields a
    // CRC.
    std::vector<Byte> Block(size_t(std::clamp<Int64>(Count, 1, BlockSize)));
    Cardinal CRC = 0;
    for (Int64 Left = Count; Left > 0;) {
        Int64 N = std::min(Left, Int64(Block.size()));
        Stream->ReadBuffer(Block.data(), N);
        CRC = ContinueCRC(CRC, Block.data(), N);
        Left -= N;
    }
    return CRC;
}

// Cuts Dest at its position, so nothing of an older content stays behind.
void CutAtPosition(TStream* Dest)
{
    Int64 Pos = Dest->Position();
    // Resources are written into Dest from position 0, and the CRC is then taken over all of Dest,
    // so any longer older content would be counted too.
    if (Dest->Size() != Pos)
        Dest->SetSize(Pos);
}

void CopyRange(TStream* Source, Int64 Start, Int64 Count, TStream* Dest)
{
    Locate(Source, Start);
    if (Count > 0)
        Dest->CopyFrom(Source, Count);
}

// The CRC-32 of what the Count stored bytes at Start inflate to. The data
// only passes through: it counts against the load's budget, but nothing
// of it is kept.
Cardinal InflatedCRC(TStream* Source, Int64 Start, Int64 Count)
{
    Cardinal CRC = 0;
    // Nothing stored gives 0, the same value Write records as the CRC of empty Data.
    if (Count <= 0)
        return CRC;
    Locate(Source, Start);
    auto Window = MakeOwned<TXSubStream>(Source, Count, Start, 0);
    // A window shorter than Count means the source does not hold the whole stored range.
    if (Window->Size() != Count)
        ReadFailure();
    auto Z = MakeOwned<TXZDecompressionStream>(Window.get());
    std::vector<Byte> Block(static_cast<size_t>(BlockSize));
    Int64 Total = 0;
    while (!Z->Finished()) {
        Int64 N = Z->DecompressBuffer(Block.data(), BlockSize, nullptr);
        Total += N;
        // Total is tested after each block, so inflation can run at most one block past the limit
        // before the raise.
        if (Total > xzMaxInflatedSize)
            throw EZDecompressionError(u"Group data is larger than allowed");
        CRC = ContinueCRC(CRC, Block.data(), N);
    }
    return CRC;
}

// Inflates the Count stored bytes at Start into Dest from its position.
void InflateRange(TStream* Source, Int64 Start, Int64 Count, TStream* Dest, IXProgress* Progress)
{
    Locate(Source, Start);
    auto Window = MakeOwned<TXSubStream>(Source, Count, Start, 0);
    // Same range test as InflatedCRC before anything is inflated into Dest.
    if (Window->Size() != Count)
        ReadFailure();
    auto Z = MakeOwned<TXZDecompressionStream>(Window.get());
    Z->DecompressToStream(Dest, Progress, Count);
}
}


// --- TXQHeaderObject ---------------------------------------------------------

void TXQHeaderObject::UpdateTableCRC()
{
    // Encodes each entry at I * xrResRecSize into a TableSize-byte buffer. When Table holds
    // Body.Count entries, this is the same image WriteTable writes and ReadTable checks, so it
    // must run after the last change to Table and before the table is written.
    std::vector<Byte> Bytes(static_cast<size_t>(TableSize()));
    for (size_t I = 0; I < Table.size(); ++I)
        Table[I].Encode(Bytes.data() + I * xrResRecSize);
    Body.TableCRC = BufferCRC(Bytes.data(), Int64(Bytes.size()));
}

bool TXQHeaderObject::ReadTable(TStream* Stream, Int64 BaseOffset)
{
    // Valid stays false on every failing path. On a CRC mismatch the decoded entries are kept, but
    // the header is not Valid.
    Valid = false;
    Table.clear();
    return XGuarded(xecReadFailed, false, [&] {
        // The table follows the record directly. The bounds are tested by subtraction so that At +
        // TableSize cannot overflow; for example, Limit 500, At 460 and a 48-byte table give 48 >
        // 40, which raises.
        Int64 At = Offset + RecordSize();
        if (At > Limit || TableSize() > Limit - At)
            ReadFailure();
        std::vector<Byte> Bytes(static_cast<size_t>(TableSize()));
        ReadAt(Stream, BaseOffset + At, Bytes.data(), Int64(Bytes.size()));
        Table.resize(Body.Count);
        for (size_t I = 0; I < Table.size(); ++I)
            Table[I].Decode(Bytes.data() + I * xrResRecSize);
        // A mismatch records the CRC code once and returns false without raising. Only a matching
        // table reaches IndexTable, and a failure there is raised as a read error.
        if (BufferCRC(Bytes.data(), Int64(Bytes.size())) != Body.TableCRC) {
            SetXErrorOnce(xecCRCMismatch, 0, {}, false);
            return false;
        }
        if (!IndexTable())
            ReadFailure();
        Valid = true;
        return true;
    });
}

bool TXQHeaderObject::WriteTable(TStream* Stream, Int64 BaseOffset)
{
    return XGuarded(xecNone, false, [&] {
        std::vector<Byte> Bytes(static_cast<size_t>(TableSize()));
        // Entries past Table.size() or Body.Count stay zero bytes, and an empty table writes
        // nothing.
        for (size_t I = 0; I < Table.size() && I < Body.Count; ++I)
            Table[I].Encode(Bytes.data() + I * xrResRecSize);
        if (!Bytes.empty())
            WriteAt(Stream, BaseOffset + Offset + RecordSize(), Bytes.data(), Int64(Bytes.size()));
    });
}

// --- TXQGroupObject ----------------------------------------------------------

bool TXQGroupObject::ReadData(TStream* Stream, Int64 BaseOffset)
{
    Valid = false;
    // Data stays empty: the stored bytes only pass through InflatedCRC for the comparison.
    Data->Clear();
    return XGuarded(xecReadFailed, false, [&] {
        Int64 At = Offset + RecordSize();
        Int64 Stored = Body.StoredSize;
        // The stored size must be non-negative and fit between the record end and Limit, tested by
        // subtraction as in ReadTable.
        if (Stored < 0 || At > Limit || Stored > Limit - At)
            ReadFailure();
        if (InflatedCRC(Stream, BaseOffset + At, Stored) != Body.DataCRC) {
            SetXErrorOnce(xecCRCMismatch, 0, {}, false);
            return false;
        }
        Valid = true;
        return true;
    });
}

bool TXQGroupObject::Write(TStream* Stream, Cardinal Signature, Int64 BaseOffset)
{
    return XGuarded(xecNone, false, [&] {
        auto Packed = MakeOwned<TMemoryStream>();
        // The CRC is over the raw Data, matching InflatedCRC over the inflated bytes. Empty Data
        // is not compressed, so StoredSize is 0 and both sides give 0.
        Body.DataCRC = BufferCRC(Data->Memory(), Data->Size());
        if (Data->Size() > 0) {
            auto Z = MakeOwned<TXZCompressionStream>(Packed.get(), xzlDefault);
            Z->CompressBuffer(Data->Memory(), Data->Size(), nullptr);
            Z->Finish();
        }
        // Set before WriteRecord so the record carries it. The packed bytes go to the stream's
        // position after the record, and AddGroup derives the new chain end from RecordSize plus
        // this size.
        Body.StoredSize = Packed->Size();
        WriteRecord(Stream, Signature, BaseOffset);
        if (Packed->Size() > 0)
            Stream->WriteBuffer(Packed->Memory(), Packed->Size());
    });
}

// --- TXQStream ---------------------------------------------------------------

void TXQStream::Create()
{
    // Makes the group list create the TXQ classes, which BeginHeader and EndHeader rely on when
    // they cast to refresh the table CRC.
    inherited::Create();
    FGroups->HeaderClass = TXQHeaderObject::StaticClass();
    FGroups->GroupClass = TXQGroupObject::StaticClass();
}

void TXQStream::SetSignatures(Word Base)
{
    // Each signature combines Base with a two-letter tag. Scan and ReadRecordAt recognise slots
    // and records only by these values.
    FSigFile = XRSignature(Base, 'F', 'Q');
    FSigLink = XRSignature(Base, 'N', 'Q');
    FSigGroup = XRSignature(Base, 'G', 'Q');
    FSigHeader = XRSignature(Base, 'H', 'Q');
    FSigEnd = XRSignature(Base, 'E', 'Q');
}

void TXQStream::WriteEndRecord(TStream* Stream, Int64 Offset)
{
    // End slot: the signature in the first four bytes, and the rest zero.
    Byte Slot[xrSlotSize] {};
    Put32(Slot, FSigEnd);
    WriteAt(Stream, Offset, Slot, xrSlotSize);
}

void TXQStream::WriteLink(TStream* Stream, Int64 Offset, Int64 Next)
{
    // Link layout as Scan checks it: signature at 0, CRC-32 of the 8-byte next offset at 4, and
    // the next offset at 8. The CRC is taken after Put64, so it covers the stored bytes.
    Byte Slot[xrSlotSize] {};
    Put32(Slot, FSigLink);
    Put64(Slot + 8, Next);
    Put32(Slot + 4, BufferCRC(Slot + 8, 8));
    WriteAt(Stream, Offset, Slot, xrSlotSize);
}

TXRGroupObject* TXQStream::GroupForHeader(Cardinal GroupId)
{
    // Reusing the group of an id makes every header of that id collect in one group, whatever
    // order records arrive in.
    if (TXRGroupObject* Group = FGroups->FindGroupById(GroupId))
        return Group;
    // Known only from its headers until (and unless) its record comes.
    TXRGroupObject* Group = FGroups->NewGroup();
    Group->Body.Id = GroupId;
    Group->Valid = true;
    FGroups->Add(Group);
    return Group;
}

void TXQStream::ReadRecordAt(Int64 Offset, Int64 Limit, bool Quiet)
{
    // Every kind of record is size-tested as Limit - Offset, first against the prefix, then
    // against its full record size, before it is read.
    if (Limit - Offset < xrHeaderPrefixSize)
        ReadFailure();
    Byte Prefix[xrHeaderPrefixSize];
    ReadAt(FStream, FBaseOffset + Offset, Prefix, xrHeaderPrefixSize);
    Cardinal Signature = Get32(Prefix);

    if (Signature == FSigGroup) {
        if (Limit - Offset < xrGroupRecordSize)
            ReadFailure();
        TOwnedPtr<TXRGroupObject> Group(FGroups->NewGroup());
        Group->Offset = Offset;
        Group->Limit = Limit;
        if (!Group->ReadRecord(FStream, FBaseOffset)) {
            if (!Quiet)
                SetXErrorOnce(xecCRCMismatch, 0, {}, false);
            return;
        }
        // The first group record of an id wins. A placeholder that GroupForHeader made for earlier
        // headers takes this record's body and position and keeps its header list; the temporary
        // Group is then freed by its owner.
        TXRGroupObject* Known = FGroups->FindGroupById(Group->Body.Id);
        if (Known && Known->HasRecord())
            return; // a later record for the same id does not count
        TXRGroupObject* Target = Known ? Known : Group.get();
        if (Known) {
            Known->Body = Group->Body;
            Known->Offset = Offset;
            Known->Limit = Limit;
        }
        // The group stays in the list whatever the data check gives; only Valid records the
        // result, and for a placeholder ReadData clears the Valid that GroupForHeader set.
        Target->ReadData(FStream, FBaseOffset);
        if (!Known)
            FGroups->Add(Group.release());
        return;
    }

    if (Signature == FSigHeader) {
        if (Limit - Offset < xrHeaderRecordSize)
            ReadFailure();
        TOwnedPtr<TXRHeaderObject> Header(FGroups->NewHeader());
        Header->Offset = Offset;
        Header->Limit = Limit;
        if (!Header->ReadRecord(FStream, FBaseOffset)) {
            if (!Quiet)
                SetXErrorOnce(xecCRCMismatch, 0, {}, false);
            return;
        }
        // The table's result is not tested here. A header with a bad table is still added with
        // Valid false, and both ReadResource methods refuse it.
        Header->ReadTable(FStream, FBaseOffset);
        GroupForHeader(Header->Body.GroupId)->Headers->Add(Header.release());
    }
    // Any other record is skipped.
}

bool TXQStream::Scan(bool Quiet)
{
    bool Ok = true;
    FEndSeen = false;
    // Before anything is read, the end sits at the first slot, so an empty chain gets its first
    // record there.
    FEndOffset = xrFirstSlot;
    TXLoadBudget Budget;
    const bool Scanned = XGuarded(xecNone, false, [&] {
        Int64 Available = FStream->Size() - FBaseOffset;
        Int64 Offset = xrFirstSlot;
        while (Offset < Available) {
            // FEndOffset follows the slot being examined, so after any stop it names the first
            // slot a reader cannot pass.
            FEndOffset = Offset;
            if (Available - Offset < xrSlotSize)
                ReadFailure();
            Byte Slot[xrSlotSize];
            ReadAt(FStream, FBaseOffset + Offset, Slot, xrSlotSize);
            Cardinal Signature = Get32(Slot);
            if (Signature == FSigEnd) {
                FEndSeen = true;
                break;
            }
            // A slot that is neither an end record nor a link with a matching CRC stops the walk
            // with Ok false.
            if (Signature != FSigLink || Get32(Slot + 4) != BufferCRC(Slot + 8, 8)) {
                if (!Quiet)
                    SetXErrorOnce(xecCRCMismatch, 0, {}, false);
                Ok = false;
                break;
            }
            Int64 Next = Get64(Slot + 8);
            // Only a link that moves past at least a record's signature and
            // CRC is followed: a link to itself or backwards would loop.
            if (Next < Offset || Next - Offset < xrSlotSize + xrHeaderPrefixSize)
                break;
            // A record that runs past the end of the stream is damage, and
            // the end offset stays on its link, inside the stream: the next
            // write replaces the link rather than landing far behind the end.
            if (Next > Available)
                ReadFailure();
            // The record spans from just after the link up to Next, and the following slot must
            // start at Next. For example, a link at 200 to 300 with a 16-byte slot gives a record
            // from 216 to 300.
            ReadRecordAt(Offset + xrSlotSize, Next, Quiet);
            Offset = Next;
            FEndOffset = Next;
        }
    });
    // A raise anywhere in the walk, including from ReadRecordAt, ends in false here and marks the
    // stream damaged.
    if (!Scanned) {
        if (!Quiet)
            SetXErrorOnce(xecContainerScan, 0, {}, false);
        FDamaged = true;
        Ok = false;
    }
    // A chain that stops without an end record is reported but still counts as read, and the
    // records found so far stay.
    if (Ok && !FEndSeen && !Quiet)
        SetXErrorOnce(xecContainerNoEnd, 0, {}, false);
    return Ok;
}

bool TXQStream::ReadRecords(IXProgress* Progress)
{
    // The scan runs only after the container header has been read.
    if (!ReadHeader()) {
        SetXError(xecContainerHeader, 0, {}, false);
        return false;
    }
    return Scan(false);
}

bool TXQStream::OpenForAppend(IXProgress* Progress)
{
    FAppend = true;
    if (!ReadHeader())
        return false;
    // The groups already there, so that a name the container holds keeps
    // its id and readers merge the new headers into that group; and the
    // end of the chain, where every reader arrives: the end record, the end
    // of the stream, or the first slot a reader cannot pass. New records go
    // there, replacing whatever no reader reaches (bytes behind the end
    // record, a cut-off record), so damage does not stop an append.
    Scan(true);
    // The scan's outcome is dropped; only the groups and the FEndOffset it found are kept.
    FDamaged = false;
    FEndSeen = false;
    ClearXError();
    return true;
}

bool TXQStream::AddGroup(Integer Id, const String& Name, IXProgress* Progress, TStream* Data)
{
    ClearXError();
    if (!IsOpenForWrite()) {
        SetXError(xecWriteFailed, 0, {}, false);
        return false;
    }
    DiscardCurrentHeader();
    TOwnedPtr<TXRGroupObject> Group;
    // The mark covers the end slot, the first bytes this call overwrites.
    MarkWrite(FEndOffset, xrSlotSize);
    bool Ok = XGuarded(xecNone, false, [&] {
        Int64 Old = FEndOffset;
        // The old end slot becomes an end record first, so until its link is written, a reader's
        // chain stops there rather than at whatever the slot held.
        WriteEndRecord(FStream, FBaseOffset + Old);
        Group.reset(FGroups->NewGroup());
        Group->Valid = true;
        Group->Offset = Old + xrSlotSize;
        Group->Body.Id = Cardinal(Id);
        Group->Body.Name = TXRShortName::From(Name);
        if (Data)
            Group->Data->CopyFrom(Data, 0);
        Group->Data->SetPosition(0);
        if (!Group->Write(FStream, FSigGroup, FBaseOffset))
            WriteFailure();
        // For example, with an old end at 200, a 16-byte slot, a 48-byte record and 30 stored
        // bytes, the group starts at 216 and the new end is 294.
        Int64 NewEnd = Group->Offset + Group->RecordSize() + Group->Body.StoredSize;
        // The link at Old is written only once the group is complete, and the new end record
        // follows it.
        WriteLink(FStream, FBaseOffset + Old, NewEnd);
        WriteEndRecord(FStream, FBaseOffset + NewEnd);
        FEndOffset = NewEnd;
        Group->Limit = NewEnd;
        FGroups->Add(Group.release());
    });
    if (Ok) {
        // Success and failure release the current header in their two different forms, and only
        // failure calls WriteFailed.
        DiscardCurrentHeader(false);
    } else {
        WriteFailed();
        SetXErrorOnce(xecWriteFailed, 0, {}, false);
    }
    return Ok;
}

bool TXQStream::BeginHeader(Integer GroupId, Integer Kind, IXProgress* Progress, Word Count)
{
    if (!IsOpenForWrite()) {
        SetXErrorOnce(xecWriteFailed, 0, {}, false);
        return false;
    }
    DiscardCurrentHeader();
    // The mark lasts until the header ends, so a failure anywhere undoes
    // the whole header.
    MarkWrite(FEndOffset, xrSlotSize);
    const bool Begun = XGuarded(xecNone, false, [&] {
        // Same end-first order as AddGroup. The record and a table of Count default entries are
        // written now to reserve their space, and resources go right behind the table at
        // FWritePos.
        WriteEndRecord(FStream, FBaseOffset + FEndOffset);
        TOwnedPtr<TXRHeaderObject> Header(FGroups->NewHeader());
        Header->Valid = true;
        Header->Offset = FEndOffset + xrSlotSize;
        Header->Body.GroupId = Cardinal(GroupId);
        Header->Body.Kind = Kind;
        Header->Body.Count = Count;
        // The CRC is over the default entries for now; EndHeader refreshes it and rewrites the
        // record and table in place.
        Header->Table.assign(Count, TXRResRec());
        if (auto* Q = DynamicCast<TXQHeaderObject>(Header.get()))
            Q->UpdateTableCRC();
        Header->WriteRecord(FStream, FSigHeader, FBaseOffset);
        if (!Header->WriteTable(FStream, FBaseOffset))
            WriteFailure();
        FWritePos = Header->Offset + Header->RecordSize() + Header->TableSize();
        // FResourceCounter indexes the next table entry, and the AddResource methods refuse more
        // than Body.Count.
        FResourceCounter = 0;
        FCurrentHeader = std::move(Header);
    });
    if (!Begun) {
        WriteFailed();
        SetXErrorOnce(xecWriteFailed, 0, {}, false);
    }
    return Begun;
}

bool TXQStream::WriteResource(Integer Kind, const void* Buffer, TStream* Source, Int64 Count, Int64 Start,
    IXProgress* Progress)
{
    TXRResRec Entry;
    Entry.Kind = Kind;
    const bool Written = XGuarded(xecNone, false, [&] {
        if (Count > 0) {
            // A negative kind selects FCompressionLevel and any other kind xzlStore. Compression
            // runs only when the level is above zero.
            Byte Level = Kind < 0 ? FCompressionLevel : xzlStore;
            if (Source) {
                // The range must lie within Source, tested by subtraction.
                if (Start < 0 || Start > Source->Size() || Count > Source->Size() - Start)
                    ReadFailure();
                // The entry CRC is over the raw bytes. RangeCRC consumes the range, so Source is
                // positioned at Start again before it is copied.
                Entry.CRC = RangeCRC(Source, Start, Count);
                Locate(Source, Start);
            } else {
                Entry.CRC = BufferCRC(Buffer, Count);
            }
            // Output goes to FWritePos past the base. Entry.Size is measured from there, so it is
            // the stored length; for example, 1000 bytes deflated to 300 give a Size of 300.
            if (FStream->Seek(FBaseOffset + FWritePos, soBeginning) != FBaseOffset + FWritePos)
                WriteFailure();
            if (Level > 0) {
                auto Z = MakeOwned<TXZCompressionStream>(FStream, Level);
                if (Source)
                    Z->CompressStream(Source, Count, Progress);
                else
                    Z->CompressBuffer(Buffer, Count, Progress);
                Z->Finish();
            } else if (Source) {
                FStream->CopyFrom(Source, Count);
            } else {
                FStream->WriteBuffer(Buffer, Count);
            }
            // A count of zero or less writes nothing and leaves Size and CRC as a default entry
            // holds them.
            Entry.Size = FStream->Position() - (FBaseOffset + FWritePos);
        }
    });
    if (!Written) {
        // The header is taken back out: its record is no longer whole.
        FWriteFailed = true;
        DiscardCurrentHeader();
        SetXErrorOnce(xecWriteFailed, 0, {}, false);
        return false;
    }
    // The entry and FWritePos advance only after a whole write, so the next resource starts right
    // behind these stored bytes.
    FCurrentHeader->Table[FResourceCounter] = Entry;
    FWritePos += Entry.Size;
    ++FResourceCounter;
    return true;
}

bool TXQStream::AddResourceBuffer(Integer Kind, const void* Buffer, IXProgress* Progress, Integer Size)
{
    ClearXError();
    // With no header open or its table full, this returns false without recording a code.
    if (!IsOpenForWrite() || !FCurrentHeader || FResourceCounter >= FCurrentHeader->Body.Count)
        return false;
    // A negative size, or a positive size without a buffer, is refused with a code.
    if (Size < 0 || (Size > 0 && !Buffer)) {
        SetXError(xecWriteFailed, 0, {}, false);
        return false;
    }
    return WriteResource(Kind, Buffer, nullptr, Size, 0, Progress);
}

bool TXQStream::AddResourceStream(Integer Kind, TStream* Source, IXProgress* Progress, Int64 Count, Int64 Start)
{
    ClearXError();
    if (!IsOpenForWrite() || !FCurrentHeader || FResourceCounter >= FCurrentHeader->Body.Count)
        return false;
    // A null source is allowed only for a count of zero or less, which adds an empty entry.
    if (Count > 0 && !Source) {
        SetXError(xecWriteFailed, 0, {}, false);
        return false;
    }
    return WriteResource(Kind, nullptr, Source, Count, Start, Progress);
}

bool TXQStream::EndHeader()
{
    if (!IsOpenForWrite() || !FCurrentHeader) {
        SetXErrorOnce(xecWriteFailed, 0, {}, false);
        return false;
    }
    bool Ok = XGuarded(xecNone, false, [&] {
        TXRHeaderObject* Header = FCurrentHeader.get();
        // The new end lies right behind the last resource written; entries never added stay
        // default.
        Int64 NewEnd = FWritePos;
        // The CRC is refreshed over the filled entries before the record and table are rewritten
        // over the reserved ones.
        if (auto* Q = DynamicCast<TXQHeaderObject>(Header))
            Q->UpdateTableCRC();
        Header->WriteRecord(FStream, FSigHeader, FBaseOffset);
        if (!Header->WriteTable(FStream, FBaseOffset))
            WriteFailure();
        // As in AddGroup, the link at the old end is written only after the record, table and
        // resources are in place, and the end record goes behind them.
        WriteLink(FStream, FBaseOffset + FEndOffset, NewEnd);
        WriteEndRecord(FStream, FBaseOffset + NewEnd);
        FEndOffset = NewEnd;
        Header->Limit = NewEnd;
        // Indexed as ReadTable indexes a loaded table, so the header is usable before any reopen.
        Header->IndexTable();
        // Joins the group of its id, as a reader of the file will see it.
        GroupForHeader(Header->Body.GroupId)->Headers->Add(Header);
        FCurrentHeader.release(); // the group's list holds it now
        DiscardCurrentHeader(false);
    });
    if (!Ok) {
        // The header is taken back out and the stream marked as failed, as WriteResource does.
        FWriteFailed = true;
        DiscardCurrentHeader();
        SetXErrorOnce(xecWriteFailed, 0, {}, false);
    }
    return Ok;
}

bool TXQStream::ReadResourceStream(TXRHeaderObject* Header, Word Index, IXProgress* Progress, TStream* Dest)
{
    if (!IsOpenForRead() || !Header || !Dest || Index >= Header->Body.Count)
        return false;
    // FLastReadCount holds the header's count while a read succeeds and is reset to 0 on failure.
    FLastReadCount = Header->Body.Count;
    TXLoadBudget Budget;
    bool Ok = XGuarded(xecNone, false, [&] {
        Int64 Start = 0, Size = 0;
        // An invalid header, or a range that ResourceRange rejects, records the CRC code and
        // raises.
        if (!Header->Valid || !Header->ResourceRange(Index, Start, Size)) {
            SetXErrorOnce(xecCRCMismatch, 0, {}, false);
            ReadFailure();
        }
        const TXRResRec& Entry = Header->Table[Index];
        // Dest is rewritten from 0 and cut behind the new bytes, so the CRC over all of Dest
        // covers exactly this resource, raw as its entry CRC was taken.
        Dest->SetPosition(0);
        if (Size > 0) {
            if (Entry.Kind < 0)
                InflateRange(FStream, FBaseOffset + Start, Size, Dest, Progress);
            else
                CopyRange(FStream, FBaseOffset + Start, Size, Dest);
        }
        CutAtPosition(Dest);
        if (RangeCRC(Dest, 0, Dest->Size()) != Entry.CRC) {
            SetXErrorOnce(xecCRCMismatch, 0, {}, false);
            ReadFailure();
        }
    });
    if (!Ok) {
        SetXErrorOnce(xecReadFailed, 0, {}, false);
        FLastReadCount = 0;
    }
    return Ok;
}

bool TXQStream::ReadResourceBuffer(TXRHeaderObject* Header, Word Index, IXProgress* Progress, void* Buffer,
    Int64 Capacity, Int64* Length)
{
    // Length stays 0 unless the read succeeds.
    if (Length)
        *Length = 0;
    if (!IsOpenForRead() || !Header || Index >= Header->Body.Count || Capacity < 0 || (Capacity > 0 && !Buffer))
        return false;
    FLastReadCount = Header->Body.Count;
    TXLoadBudget Budget;
    bool Ok = XGuarded(xecNone, false, [&] {
        Int64 Start = 0, Size = 0;
        if (!Header->Valid || !Header->ResourceRange(Index, Start, Size)) {
            SetXErrorOnce(xecCRCMismatch, 0, {}, false);
            ReadFailure();
        }
        const TXRResRec& Entry = Header->Table[Index];
        Int64 Got = 0;
        if (Size > 0 && Entry.Kind < 0) {
            Locate(FStream, FBaseOffset + Start);
            auto Window = MakeOwned<TXSubStream>(FStream, Size, FBaseOffset + Start, 0);
            auto Z = MakeOwned<TXZDecompressionStream>(Window.get());
            // Inflation fills at most Capacity bytes. If the stream is not finished, one more byte
            // is tried, and any byte produced means the resource does not fit the buffer.
            Got = Z->DecompressBuffer(Buffer, Capacity, Progress);
            Byte Extra;
            if (!Z->Finished() && Z->DecompressBuffer(&Extra, 1, nullptr) != 0)
                ReadFailure(); // more data than the buffer holds
        } else if (Size > 0) {
            // A stored resource must fit whole, with no partial copy.
            if (Size > Capacity)
                ReadFailure();
            ReadAt(FStream, FBaseOffset + Start, Buffer, Size);
            Got = Size;
        }
        // The CRC is over the Got bytes, so an empty resource checks against 0.
        if (BufferCRC(Buffer, Got) != Entry.CRC) {
            SetXErrorOnce(xecCRCMismatch, 0, {}, false);
            ReadFailure();
        }
        if (Length)
            *Length = Got;
    });
    if (!Ok) {
        SetXErrorOnce(xecReadFailed, 0, {}, false);
        FLastReadCount = 0;
    }
    return Ok;
}

bool TXQStream::CompactTo(TStream* Dest, IXProgress* Progress, bool RaiseErrors)
{
    ClearXError();
    if (!IsOpenForRead()) {
        ReportXResult(false, xecReadFailed, 0, {}, RaiseErrors);
        return false;
    }
    bool Ok = XGuarded(xecNone, false, [&] {
        // Compacting into the source stream itself is refused as a write failure.
        if (!Dest || Dest == FStream)
            WriteFailure();
        // The progress maximum is two steps, for the prefix copy and the count, plus one per live
        // header.
        if (Progress)
            Progress->SetMax(2);
        Dest->SetPosition(0);
        // Everything before the first slot is copied as it is. Offsets in Dest carry no base
        // offset.
        CopyRange(FStream, FBaseOffset, xrFirstSlot, Dest);
        if (Progress)
            Progress->StepIt();
        // Live means Valid and not deleted. Headers of a group that is not live are dropped with
        // it.
        auto Live = [](const TXRObject* R, bool Deleted) { return R->Valid && !Deleted; };
        Cardinal Headers = 0;
        for (Integer I = 0; I < FGroups->Count(); ++I) {
            TXRGroupObject* G = FGroups->Items(I);
            if (Live(G, G->Body.Deleted()))
                for (Integer J = 0; J < G->Headers->Count(); ++J)
                    Headers += Live(G->Headers->Items(J), G->Headers->Items(J)->Body.Deleted()) ? 1 : 0;
        }
        if (Progress) {
            Progress->AddMax(Headers);
            Progress->StepIt();
        }
        Int64 Pos = xrFirstSlot;
        // Each record gets a fresh link. WriteAt leaves Dest just past the slot, where CopyRange
        // appends the record; for example, a 16-byte slot at 200 and a 60-byte record link to 276.
        auto CopyRecord = [&](const TXRObject* R, Int64 Size) {
            WriteLink(Dest, Pos, Pos + xrSlotSize + Size);
            CopyRange(FStream, FBaseOffset + R->Offset, Size, Dest);
            Pos += xrSlotSize + Size;
        };
        for (Integer I = 0; I < FGroups->Count(); ++I) {
            TXRGroupObject* G = FGroups->Items(I);
            if (!Live(G, G->Body.Deleted()))
                continue;
            // A group known only from its headers keeps that form.
            if (G->HasRecord())
                CopyRecord(G, G->RecordSize() + G->Body.StoredSize);
            for (Integer J = 0; J < G->Headers->Count(); ++J) {
                TXRHeaderObject* H = G->Headers->Items(J);
                if (!Live(H, H->Body.Deleted()))
                    continue;
                CopyRecord(H, H->TotalSize());
                if (Progress)
                    Progress->StepIt();
            }
        }
        // The end record closes the chain, and anything Dest held past it is cut away.
        WriteEndRecord(Dest, Pos);
        Pos += xrSlotSize;
        if (Dest->Size() > Pos)
            Dest->SetSize(Pos);
    });
    ReportXResultOnce(Ok, xecWriteFailed, 0, {}, RaiseErrors);
    return Ok;
}
