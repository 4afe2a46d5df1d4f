/*
 * Holds a design page: its size and margins in page units, an owning list of items whose entry at
 * index 0 is the background item, and three anchor lists (X chain, Y chain, remaining) that only
 * index those items. LayoutPage turns the page units into pixels at a DPI, scales every item and,
 * when LayoutNeeded is set, resolves anchors list by list; during that pass EdgeReference
 * remembers its walks through invisible targets. RenderPage and RenderToBitmap size a bitmap, fill
 * the page colour and paint each item through GuardedStep, so a failing item is counted and
 * skipped and the render goes on. Size changes go through SetPageSize, which updates the
 * background item, marks items dirty and raises OnSizeChanged.
 */
#include "calendar_pages/XDesign.Page.h"
#include "calendar_pages/XDesign.Borders.h"
#include "calendar_pages/XDesign.Pictures.h"
#include "framework/core/XCore.Engine.Progress.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Types.h"
#include "platform/rtl/StrUtils.h"
#include <algorithm>

X_REGISTER_CLASS(TXPageObject)

X_PUBLISHED(TXPageObject)
{
    X_PROP(Units, Units, SetUnits).Default(muPixels);
    // Each integer property reads and writes through GetIntProp and SetIntProp by index, so the
    // indices here must match that switch: 0 DPI, 1 PrintDPI, 2 and 3 width and height, 4 to 7 the
    // left, top, right and bottom margins.
    auto Int = [&](const char16_t* Name, Integer Index) {
        return D.Prop(
            Name, [Index](TXPageObject* P) { return P->GetIntProp(Index); },
            [Index](TXPageObject* P, Integer V) { P->SetIntProp(Index, V); });
    };
    Int(u"DPI", 0).Default(0);
    Int(u"PrintDPI", 1).Default(0);
    Int(u"Width", 2).Default(0);
    Int(u"Height", 3).Default(0);
    Int(u"LeftMargin", 4).Default(0);
    Int(u"TopMargin", 5).Default(0);
    Int(u"RightMargin", 6).Default(0);
    Int(u"BottomMargin", 7).Default(0);
    X_PROP(BgColor, BgColor, SetBgColor).Type(ColorTypeInfo()).Default(0xFFFFFF);
    X_PROP_READONLY(Thn, Thn);
}

const TXFilterKernel* DesignResampleKernel()
{
    // Built on the first call as a function-local static and handed to every later caller, so all
    // design resampling shares one radius-2 Lanczos kernel.
    static TXLanczosKernel* Kernel = [] {
        TXLanczosKernel* K = New<TXLanczosKernel>();
        K->SetRadius(2.0f);
        return K;
    }();
    return Kernel;
}

void TXPageObject::Init()
{
    inherited::Init();
    FDefaultList = MakeOwned<TXDDefaultList>(true);
    auto* DateDefault = New<TXDDefaultDate>();
    DateDefault->SetName(u"Date");
    FDefaultList->Add(DateDefault);
    auto* FormatDefault = New<TXDDefaultFormat>();
    FormatDefault->SetName(u"Format");
    FDefaultList->Add(FormatDefault);
    FAllItems = MakeOwned<TXDesignList>(true);
    // The three anchor lists are built differently from FAllItems and only index its items; any
    // change to a chain re-sorts it through SortChain.
    FXChain = MakeOwned<TXDesignList>(false);
    FYChain = MakeOwned<TXDesignList>(false);
    FRemaining = MakeOwned<TXDesignList>(false);
    FXChain->OnListChanged = [this](TXDesignList* L) { SortChain(L, true); };
    FYChain->OnListChanged = [this](TXDesignList* L) { SortChain(L, false); };
    FThn.reset(New<TXImageObject>());
}

void TXPageObject::Create()
{
    // After the defaults, which clear the items.
    inherited::Create();
    auto* Bg = New<TXDBgItem>();
    FAllItems->Add(Bg);
    Bg->AttachToPageOnly(this);
}

void TXPageObject::BeforeDestruction()
{
    // The handlers are dropped first so the Clear below does not run SortChain on a page being
    // torn down; the check covers a page whose Init never built the lists.
    if (FXChain) {
        FXChain->OnListChanged = nullptr;
        FYChain->OnListChanged = nullptr;
    }
    Clear();
    inherited::BeforeDestruction();
}

void TXPageObject::Clear()
{
    inherited::Clear();
    if (!FAllItems)
        return;
    // Each handler is held aside while its list empties, so SortChain does not run once per
    // removed item, and is then put back for later use.
    for (TXDesignList* L : { FXChain.get(), FYChain.get(), FRemaining.get() }) {
        auto Saved = std::move(L->OnListChanged);
        L->Clear();
        L->OnListChanged = std::move(Saved);
    }
    // The membership flags must match the now empty lists, or RemoveFrom would later try to take
    // items out of lists that no longer hold them.
    for (Integer I = 0; I < FAllItems->Count(); ++I) {
        TXDesignItem* Item = FAllItems->Items(I);
        Item->InXChain = Item->InYChain = Item->InRemaining = false;
    }
    // Groups first, so that no member is left pointing at a freed group.
    for (Integer I = FAllItems->Count() - 1; I >= 0; --I)
        if (FAllItems->Items(I)->InheritsFrom(TXDGroupItem::StaticClass()))
            FAllItems->Delete(I);
    FAllItems->Clear();
    FMargins.fill(0);
    FXIndexValid = FYIndexValid = false;
}

void TXPageObject::SetIntProp(Integer Index, Integer Value)
{
    if (Index == 0 || Index == 1) {
        Integer& Field = Index == 0 ? FDPI : FPrintDPI;
        // A DPI change leaves the page size alone, so no size event is raised; only the layout and
        // the items' pixel values go stale.
        if (Field == Value)
            return;
        Field = Value;
        LayoutNeeded = true;
        MarkItemsDirty();
        return;
    }
    // Indices outside 2 to 7 and unchanged values are ignored, so an unchanged size raises no size
    // event. For example, Index 4 writes V[2], the left margin, and everything else keeps its
    // current value.
    if (Index < 2 || Index > 7 || GetIntProp(Index) == Value)
        return;
    std::array<Integer, 6> V = { FWidth, FHeight, FMargins[0], FMargins[1], FMargins[2], FMargins[3] };
    V[size_t(Index - 2)] = Value;
    SetPageSize(V[0], V[1], V[2], V[3], V[4], V[5]);
}

Integer TXPageObject::GetIntProp(Integer Index) const
{
    switch (Index) {
    case 0: return FDPI;
    case 1: return FPrintDPI;
    case 2: return FWidth;
    case 3: return FHeight;
    case 4:
    case 5:
    case 6:
    case 7: return FMargins[size_t(Index - 4)];
    default: return 0;
    }
}

void TXPageObject::MarkItemsDirty()
{
    for (Integer I = 0; I < FAllItems->Count(); ++I)
        FAllItems->Items(I)->MarkDirty();
}

void TXPageObject::RaiseSizeChanged()
{
    if (OnSizeChanged) {
        // The handler is copied before the call, so a handler that replaces OnSizeChanged does not
        // free the callable while it runs.
        const TNotifyEvent Call = OnSizeChanged;
        Call(this);
    }
}

TXDBgItem* TXPageObject::FindBgItem() const
{
    // Only index 0 is examined: null for an empty page or when the first item is not a background
    // item.
    return FAllItems->Count() > 0 ? DynamicCast<TXDBgItem>(FAllItems->Items(0)) : nullptr;
}

TXDBgItem* TXPageObject::GetBgItem()
{
    // When index 0 holds no background item, a new one is inserted in front with a white colour,
    // which keeps the background at index 0.
    if (FAllItems->Count() > 0)
        if (auto* Bg = DynamicCast<TXDBgItem>(FAllItems->Items(0)))
            return Bg;
    auto* Bg = New<TXDBgItem>();
    FAllItems->Insert(0, Bg);
    Bg->AttachToPageOnly(this);
    Bg->SetColorProp(100, 0xFFFFFF);
    return Bg;
}

void TXPageObject::SetPageSize(Integer AWidth, Integer AHeight, Integer ALeft, Integer ATop, Integer ARight,
    Integer ABottom)
{
    FWidth = AWidth;
    FHeight = AHeight;
    FMargins = { ALeft, ATop, ARight, ABottom };
    TXDBgItem* Bg = GetBgItem();
    // The background item takes the page's width and height in the same units as the page.
    Bg->SetIntProp(dipWidth, AWidth);
    Bg->SetIntProp(dipHeight, AHeight);
    LayoutNeeded = true;
    MarkItemsDirty();
    RaiseSizeChanged();
}

void TXPageObject::RescaleTo(Integer AWidth, Integer AHeight, Integer ALeft, Integer ATop, Integer ARight,
    Integer ABottom)
{
    // The factors are new size over old. For example, a width of 20000 going to 10000 gives X =
    // 0.5. When the old width or height is zero, items keep their size (1, 1). Items are rescaled
    // before SetPageSize overwrites FWidth and FHeight.
    double X = 1, Y = 1;
    if (FWidth != 0 && FHeight != 0) {
        X = double(AWidth) / FWidth;
        Y = double(AHeight) / FHeight;
    }
    for (Integer I = 0; I < FAllItems->Count(); ++I)
        FAllItems->Items(I)->Rescale(X, Y);
    SetPageSize(AWidth, AHeight, ALeft, ATop, ARight, ABottom);
}

void TXPageObject::ApplyDefaults(TObjectList* Defaults)
{
    for (Integer I = 0; I < FAllItems->Count(); ++I)
        FAllItems->Items(I)->ApplyDefaultsFrom(Defaults);
}

void TXPageObject::ApplyDefault(TXDDefaultItem* Default)
{
    for (Integer I = 0; I < FAllItems->Count(); ++I)
        FAllItems->Items(I)->ApplyDefault(Default);
}

void TXPageObject::ApplyPageDefaults()
{
    for (Integer I = 0; I < FAllItems->Count(); ++I)
        FAllItems->Items(I)->ApplyDataDefaults();
    // Clearing the flag keeps LayoutPage from applying the data defaults again until the defaults
    // change.
    FDefaultList->Changed = false;
}

void TXPageObject::LayoutPage(Integer ADPI, Integer ImageDPI)
{
    if (FDefaultList->Changed)
        ApplyPageDefaults();
    // The DPI is clamped into 0 to 65535 so it fits the Word that HiMetricToPixels takes.
    const Word D = Word(std::clamp(ADPI, 0, 65535));
    PixPageWidth = HiMetricToPixels(D, FWidth);
    PixPageHeight = HiMetricToPixels(D, FHeight);
    PixLeftMargin = HiMetricToPixels(D, FMargins[0]);
    PixTopMargin = HiMetricToPixels(D, FMargins[1]);
    PixRightMargin = HiMetricToPixels(D, FMargins[2]);
    PixBottomMargin = HiMetricToPixels(D, FMargins[3]);
    for (Integer I = 0; I < FAllItems->Count(); ++I)
        FAllItems->Items(I)->Scale(ADPI, ImageDPI);
    if (LayoutNeeded) {
        // FResolving turns on the walk memo in EdgeReference; it is only valid within this pass,
        // because items' visibility and positions may change between layouts.
        FResolving = true;
        for (auto& Leads : FLeadsTo)
            Leads.clear();
        for (TXDesignList* L : { FXChain.get(), FYChain.get(), FRemaining.get() })
            for (Integer I = 0; I < L->Count(); ++I) {
                TXDesignItem* Item = L->Items(I);
                // Each listed item is scaled again right before its anchors are resolved, one at a
                // time in list order: X chain, Y chain, then the remaining list.
                Item->Scale(ADPI, ImageDPI);
                Item->ResolveAnchors();
            }
        FResolving = false;
        for (auto& Leads : FLeadsTo)
            std::unordered_map<Integer, Integer>().swap(Leads);
    }
    LayoutNeeded = false;
}

bool TXPageObject::GuardedStep(const std::function<void()>& Step)
{
    // The one boundary of a render: what one step raises leaves that step
    // out, and a clean error record clean.
    const bool Clean = GetXErrorCode() == 0;
    if (XGuarded(xecUnspecified, false, Step))
        return true;
    if (Clean)
        ClearXError();
    ++FailedItems;
    return false;
}

void TXPageObject::PaintGuarded(TXDesignItem* Item, TBitmap* Bitmap, const TRect& R, Cardinal Flags)
{
    // When an item fails to paint, its default names are recorded so DefaultFailed can report
    // which defaults came out of this render broken.
    if (GuardedStep([&] { Item->Paint(Bitmap, R, Flags); }))
        return;
    for (Integer I = 0; I < Item->DefaultNames()->Count(); ++I)
        FFailedDefaults.push_back(Item->DefaultNames()->Strings(I));
}

void TXPageObject::StartRender()
{
    FailedItems = 0;
    FFailedDefaults.clear();
}

bool TXPageObject::DefaultFailed(const String& Name) const
{
    // Names match without regard to case.
    return std::any_of(FFailedDefaults.begin(), FFailedDefaults.end(),
        [&](const String& Line) { return SameText(Line, Name); });
}

bool TXPageObject::RenderPage(TBitmap* Bitmap, bool ForceLayout)
{
    StartRender();
    const Word D = Word(std::clamp(FDPI, 0, 65535));
    const Integer W = HiMetricToPixels(D, FWidth), H = HiMetricToPixels(D, FHeight);
    // The pixel size comes from the page's own DPI; when DesignBitmapFits rejects it, the bitmap
    // is left untouched and false is returned.
    if (!DesignBitmapFits(W, H))
        return false;
    Bitmap->SetPixelFormat(pf32bit);
    Bitmap->SetSize(W, H);
    if (ForceLayout) {
        LayoutNeeded = true;
        // A forced layout uses the page DPI for images too; a failure is counted in FailedItems
        // and painting still goes ahead.
        GuardedStep([&] { LayoutPage(FDPI, FDPI); });
    }
    const TRect R = Rect(0, 0, W, H);
    // Under a photo that covers the page the colour would never show.
    TXDBgItem* Bg = FindBgItem();
    if (!Bg || !Bg->HidesPage(R))
        Bitmap->Fill(FBgColor);
    // The background item sits at index 0, so it paints first and every other item paints over it.
    for (Integer I = 0; I < FAllItems->Count(); ++I)
        PaintGuarded(FAllItems->Items(I), Bitmap, R, dpfRender);
    return true;
}

bool TXPageObject::RenderToBitmap(TBitmap* Bitmap, Integer ADPI, Integer ImageDPI, Cardinal Flags, TXProgress* Progress)
{
    const auto Step = [Progress] {
        if (Progress)
            Progress->StepIt();
    };
    const Word D = Word(std::clamp(ADPI, 0, 65535));
    const Integer W = HiMetricToPixels(D, FWidth), H = HiMetricToPixels(D, FHeight);
    if (!DesignBitmapFits(W, H))
        return false;
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(W, H);
    // The page's colour, as the screen render starts: nothing of an earlier
    // render shows where no item paints.
    Bitmap->Fill(FBgColor);
    // The guard puts CacheLayers back and forces a new layout on every exit, so the next screen
    // render lays out again at the screen DPI instead of the one used here.
    struct TRestore {
        TXPageObject* Page;
        ~TRestore()
        {
            Page->CacheLayers = true;
            Page->LayoutNeeded = true;
        }
    } Restore { this };
    CacheLayers = false;
    LayoutNeeded = true;
    StartRender();
    GuardedStep([&] { LayoutPage(ADPI, ImageDPI); });
    MarkItemsDirty();
    // The progress steps once after layout, once after the background and once per item, which is
    // two more than the item count.
    Step();
    const TRect R = Rect(0, 0, W, H);
    // A page stored without a background item gets none here: the render
    // leaves the page as it was, so its preview keeps its colour.
    if (TXDBgItem* Bg = FindBgItem())
        PaintGuarded(Bg, Bitmap, R, Flags | dpf24Bit);
    Step();
    for (Integer I = 0; I < FAllItems->Count(); ++I) {
        PaintGuarded(FAllItems->Items(I), Bitmap, R, Flags | dpf24Bit);
        Step();
    }
    return true;
}

TXDesignItem* TXPageObject::FindItem(const String& Name) const
{
    // Null when no item has that name.
    const Integer I = FAllItems->IndexOfName(Name);
    return I >= 0 ? FAllItems->Items(I) : nullptr;
}

// ---- anchor lists ----

void TXPageObject::RemoveFrom(TXDesignList* List, bool& Member, TXDesignItem* Item)
{
    // The flag is the source of truth: nothing is searched when it says the item is not a member,
    // and it is cleared before the removal.
    if (!Member)
        return;
    Member = false;
    // Items leave mostly from the ends (chains insert at the front, the
    // remaining list appends), so a long page is not searched each time.
    const Integer N = List->Count();
    if (N > 0 && List->Items(N - 1) == Item)
        List->Delete(N - 1);
    else if (N > 0 && List->Items(0) == Item)
        List->Delete(0);
    else
        List->Extract(Item);
}

void TXPageObject::InsertAtChainFront(TXDesignList* Chain, bool& Member, TXDesignItem* Item)
{
    // Removing first keeps the item in the chain only once, then puts it at the front, where
    // SortChain expects a new entry.
    RemoveFrom(Chain, Member, Item);
    Member = true;
    Chain->Insert(0, Item);
}

void TXPageObject::PlaceOnXAxis(TXDesignItem* Item)
{
    // An item with no positive X id waits in the remaining list; the flag keeps it from being
    // added twice when both axes send it there. An item with an id moves from that list to the
    // front of the X chain.
    if (Item->AXIdx() <= 0) {
        RemoveFrom(FXChain.get(), Item->InXChain, Item);
        if (!Item->InRemaining) {
            Item->InRemaining = true;
            FRemaining->Add(Item);
        }
    } else {
        RemoveFrom(FRemaining.get(), Item->InRemaining, Item);
        InsertAtChainFront(FXChain.get(), Item->InXChain, Item);
    }
}

void TXPageObject::PlaceOnYAxis(TXDesignItem* Item)
{
    // The same rule as the X axis, using the Y id and the Y chain.
    if (Item->AYIdx() <= 0) {
        RemoveFrom(FYChain.get(), Item->InYChain, Item);
        if (!Item->InRemaining) {
            Item->InRemaining = true;
            FRemaining->Add(Item);
        }
    } else {
        RemoveFrom(FRemaining.get(), Item->InRemaining, Item);
        InsertAtChainFront(FYChain.get(), Item->InYChain, Item);
    }
}

void TXPageObject::RemoveFromAnchorLists(TXDesignItem* Item)
{
    RemoveFrom(FXChain.get(), Item->InXChain, Item);
    RemoveFrom(FYChain.get(), Item->InYChain, Item);
    RemoveFrom(FRemaining.get(), Item->InRemaining, Item);
}

void TXPageObject::SortChain(TXDesignList* Chain, bool Horizontal)
{
    (Horizontal ? FXIndexValid : FYIndexValid) = false;
    if (Chain->Count() == 0)
        return;
    TXDesignItem* First = Chain->Items(0);
    const Integer A = First->GetIntProp(Horizontal ? dipAlLTo : dipAlTTo);
    const Integer B = First->GetIntProp(Horizontal ? dipAlRTo : dipAlBTo);
    // Only the front item is placed: the item just inserted. With no target of 1 or more it stays
    // where it is.
    if (A < 1 && B < 1)
        return;
    auto IdAt = [&](Integer I) { return Horizontal ? Chain->Items(I)->AXIdx() : Chain->Items(I)->AYIdx(); };
    Integer IA = -1, IB = -1;
    if (A < 1 || B < 1) {
        // One target only: the forward scan would run to the end and keep
        // its last match, which a scan from the end finds first.
        const Integer T = A < 1 ? B : A;
        // The scan starts at 1 so the item never matches itself.
        for (Integer I = Chain->Count() - 1; I >= 1 && IA < 0; --I)
            if (IdAt(I) == T)
                IA = I;
    } else
        for (Integer I = 1; I < Chain->Count() && (IA < 0 || IB < 0); ++I) {
            const Integer Id = IdAt(I);
            if (Id == A)
                IA = I;
            if (Id == B)
                IB = I;
        }
    if (IA >= 0 || IB >= 0)
        Chain->Move(0, std::max(IA, IB));
}

TXDesignItem* TXPageObject::ChainItem(bool Horizontal, Integer Id)
{
    auto& Index = Horizontal ? FXIndex : FYIndex;
    bool& Valid = Horizontal ? FXIndexValid : FYIndexValid;
    if (!Valid) {
        Index.clear();
        TXDesignList* Chain = Horizontal ? FXChain.get() : FYChain.get();
        for (Integer I = 0; I < Chain->Count(); ++I) {
            TXDesignItem* Item = Chain->Items(I);
            // try_emplace keeps the first item in chain order when two items share an id.
            Index.try_emplace(Horizontal ? Item->AXIdx() : Item->AYIdx(), Item);
        }
        Valid = true;
    }
    auto It = Index.find(Id);
    return It == Index.end() ? nullptr : It->second;
}

Integer TXPageObject::EdgeReference(TXAnchorEdge Edge, Integer Target, bool FullPage)
{
    // A negative target gives 0; a target of 0 skips the walk and falls back to the page.
    if (Target < 0)
        return 0;
    const bool Horizontal = Edge == aeLeft || Edge == aeRight;
    const Integer Follow = Edge == aeLeft ? dipAlLTo : Edge == aeRight ? dipAlRTo : Edge == aeTop ? dipAlTTo : dipAlBTo;
    // A walk through invisible targets meets each id once at most; longer
    // is a cycle. A cycle or a target nobody carries falls back to the page.
    ChainItem(Horizontal, 0);
    Integer Steps = Integer((Horizontal ? FXIndex : FYIndex).size());
    auto* Leads = FResolving ? &FLeadsTo[size_t(Edge)] : nullptr;
    std::vector<Integer> Walked;
    Integer Reached = 0;
    while (Target > 0 && Steps-- >= 0) {
        if (Leads)
            if (auto Known = Leads->find(Target); Known != Leads->end()) {
                Reached = Known->second;
                break;
            }
        TXDesignItem* Item = ChainItem(Horizontal, Target);
        if (!Item)
            break;
        if (Item->Visible()) {
            Reached = Target;
            break;
        }
        if (Leads)
            Walked.push_back(Target);
        const Integer Next = Item->GetIntProp(Follow);
        Target = Next >= 0 ? Next : 0;
    }
    if (Leads)
        for (Integer Id : Walked)
            Leads->emplace(Id, Reached);
    if (TXDesignItem* Item = Reached > 0 ? ChainItem(Horizontal, Reached) : nullptr)
        switch (Edge) {
        // A left edge lines up with the target's right edge and a top edge with its bottom edge.
        // Saturation keeps a very large position plus size from overflowing.
        case aeLeft: return SaturateToInteger(Int64(Item->PixLeft) + Item->PixWidth);
        case aeRight: return Item->PixLeft;
        case aeTop: return SaturateToInteger(Int64(Item->PixTop) + Item->PixHeight);
        case aeBottom: return Item->PixTop;
        }
    switch (Edge) {
    // The page fallback uses the margins unless FullPage is set. For example, a page width of 1000
    // with a right margin of 40 gives 960 for aeRight, or 1000 with FullPage.
    case aeLeft: return FullPage ? 0 : PixLeftMargin;
    case aeTop: return FullPage ? 0 : PixTopMargin;
    case aeRight: return FullPage ? PixPageWidth : SaturateToInteger(Int64(PixPageWidth) - PixRightMargin);
    case aeBottom: return FullPage ? PixPageHeight : SaturateToInteger(Int64(PixPageHeight) - PixBottomMargin);
    }
    return 0;
}

TXDGroupItem* TXPageObject::FindGroup(Integer GID) const
{
    // A linear scan that returns the first group with that GID.
    for (Integer I = 0; I < FAllItems->Count(); ++I)
        if (auto* G = DynamicCast<TXDGroupItem>(FAllItems->Items(I)); G && G->GID() == GID)
            return G;
    return nullptr;
}

bool TXPageObject::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXPageObject>(Source);
    // A source that is not a page returns false and changes nothing.
    if (!Other)
        return false;
    inherited::AssignFrom(Source);
    FUnits = Other->FUnits;
    FDPI = Other->FDPI;
    FPrintDPI = Other->FPrintDPI;
    FWidth = Other->FWidth;
    FHeight = Other->FHeight;
    FMargins = Other->FMargins;
    CacheLayers = Other->CacheLayers;
    // The size handler stays this page's: it is its preview's, and a page
    // that took the source's no longer told its preview of a new size.
    FBgColor = Other->FBgColor;
    FThn->Assign(Other->FThn.get());
    CalendarUnderlay = Other->CalendarUnderlay;
    Clear();
    // Clear has just zeroed the margins, so they are copied again.
    FMargins = Other->FMargins;
    for (Integer I = 0; I < Other->FAllItems->Count(); ++I) {
        TXDesignItem* From = Other->FAllItems->Items(I);
        // Each copy is made from the source item's own class and filled through Assign. It is
        // handed to the page only after Assign completes.
        TOwnedPtr<TXDesignItem> Copy(static_cast<TXDesignItem*>(Construct(From->ClassType()->NewInstance())));
        Copy->Assign(From);
        Copy.release()->AttachToPage(this);
    }
    // Groups rebuild their members only after every item has been copied, so each member exists by
    // the time its group looks for it.
    for (Integer I = 0; I < FAllItems->Count(); ++I)
        if (auto* G = DynamicCast<TXDGroupItem>(FAllItems->Items(I)))
            G->RebuildMembers();
    LayoutNeeded = true;
    MarkItemsDirty();
    RaiseSizeChanged();
    return true;
}
