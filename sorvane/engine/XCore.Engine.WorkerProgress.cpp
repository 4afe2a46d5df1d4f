/*
 * Keeps a tree of progress sections mapped onto one overall scale of 0 to 1000 and posts each
 * change of that value. The root spans the whole scale. OpenChild hangs a child below the current
 * section, starting at the parent's current overall value, and makes that child current. The
 * stepping calls move only the current section, and SetPosition turns its position into an overall
 * value through OverallAt. EndSection fills the child, moves the parent to the child's ParentEnd
 * and frees the child, so there is a single chain from the root to the current section, and
 * ResetProgress cuts that chain back to the root.
 */
#include "sorvane/engine/XCore.Engine.WorkerProgress.h"
#include <algorithm>
#include <cmath>
#include <limits>

X_REGISTER_CLASS(TXProgressSection)
X_REGISTER_CLASS(TXWorkerProgress)
X_REGISTER_CLASS(TXWorker)

namespace {
constexpr Integer FullScale = 1000;

// To the nearest integer, halves to even.
Integer Rnd(double X)
{
    X = std::nearbyint(X);
    return Integer(
        std::clamp(X, double(std::numeric_limits<Integer>::min()), double(std::numeric_limits<Integer>::max())));
}

Cardinal ToCardinal(UInt64 V)
{
    // Saturates instead of wrapping, so a position pushed past Cardinal's range still reaches Max
    // in SetPosition.
    return Cardinal(std::min<UInt64>(V, std::numeric_limits<Cardinal>::max()));
}
}

// --- TXProgressSection ----------------------------------------------------------

TXProgressSection::~TXProgressSection()
{
    FreeAndNil(Child);
}

Integer TXProgressSection::OverallAt(UInt64 P) const
{
    // A linear share of the span: with Span 350, Max 200 and P 100 this is 350*100/200 = 175, plus
    // Offset. Max cannot be 0, because it starts at 1000 and SetMax ignores 0.
    return Rnd(double(Span) * double(P) / double(Max)) + Offset;
}

void TXProgressSection::SetPosition(UInt64 P)
{
    // The position is capped at Max before it is narrowed; SetOverall then drops the result if it
    // is not above what was already reported.
    Position = ToCardinal(std::min<UInt64>(P, Max));
    if (Progress)
        Progress->SetOverall(OverallAt(Position));
}

void TXProgressSection::SetMax(Cardinal M)
{
    // Ignoring 0 keeps the division in OverallAt defined.
    if (M == 0)
        return;
    Max = M;
    Position = std::min(Position, Max);
}

// --- TXWorkerProgress -------------------------------------------------------------

void TXWorkerProgress::Create(IPtr<IInterface> AHost)
{
    CreateManaged(2, std::move(AHost));
}

void TXWorkerProgress::Init()
{
    inherited::Init();
    FRoot = New<TXProgressSection>();
    FRoot->Progress = this;
    FRoot->Span = FullScale;
    FCurrent = FRoot;
}

TXWorkerProgress::~TXWorkerProgress()
{
    FreeAndNil(FRoot);
}

void TXWorkerProgress::SetOverall(Integer V)
{
    V = std::clamp(V, 0, FullScale);
    // A value that is not above the current one is dropped unless it is 0, so overlapping sections
    // never move the bar back while 0 always passes for a restart; only a value that differs from
    // the last one posted is sent.
    if (V != 0 && V <= FOverall)
        return;
    FOverall = V;
    if (V != FLastNotified) {
        FLastNotified = V;
        PostNotification(NewNotification(New<TXProgressChangedAspect>(V), this).Get());
    }
}

void TXWorkerProgress::ResetProgress()
{
    FOverall = 0;
    // With -1 the next value, 0 included, is always posted.
    FLastNotified = -1;
    FRoot->Position = 0;
    FreeAndNil(FRoot->Child);
    FCurrent = FRoot;
}

TXProgressSection* TXWorkerProgress::OpenChild(const String& Text)
{
    TXProgressSection* C = FCurrent;
    // Any earlier child is freed first, so a section has at most one child, and the new one starts
    // at the parent's current overall value.
    FreeAndNil(C->Child);
    auto* S = New<TXProgressSection>();
    S->Title = Text;
    S->Parent = C;
    S->Progress = this;
    S->Offset = C->OverallAt(C->Position);
    C->Child = S;
    FCurrent = S;
    return S;
}

void TXWorkerProgress::BeginSection(const String& Text, Byte Percent)
{
    // C is taken before OpenChild makes the child current. Example: a root at Position 200 of Max
    // 1000 with Percent 35 gives a child with Offset 200, Span 350 and ParentEnd 550.
    TXProgressSection* C = FCurrent;
    TXProgressSection* S = OpenChild(Text);
    S->ParentEnd = Integer(std::min<Int64>(Int64(Rnd(double(Percent) * double(C->Max) / 100.0)) + C->Position,
        std::numeric_limits<Integer>::max()));
    // The scale ends at 1000: a share beyond it is cut.
    S->Span = std::clamp(Rnd(double(Percent) * double(C->Span) / 100.0), 0, FullScale - S->Offset);
}

void TXWorkerProgress::BeginUnitSection(const String& Text)
{
    TXProgressSection* C = FCurrent;
    const UInt64 Unit = C->Position;
    TXProgressSection* S = OpenChild(Text);
    // Example: a parent with Max 4, Span 1000, Offset 0 and Position 1 gives Offset 250, Span
    // OverallAt(2) - 250 = 250 and ParentEnd 2.
    S->ParentEnd = Integer(std::min<UInt64>(Unit + 1, std::numeric_limits<Integer>::max()));
    // The step covers its own unit only: from where the parent stands to
    // where its next position puts it. Were it to span from the parent's
    // start, early units would run ahead and the last ones show nothing.
    const Integer Span = C->OverallAt(std::min<UInt64>(Unit + 1, C->Max)) - S->Offset;
    S->Span = std::clamp(Span, 0, std::max(FullScale - S->Offset, 0));
}

void TXWorkerProgress::AddMax(Cardinal Count)
{
    if (Count == 0)
        return;
    TXProgressSection* C = FCurrent;
    // The new maximum is capped at Cardinal's range; a Count of 0 returned above.
    const UInt64 NewMax = std::min<UInt64>(UInt64(Count) + C->Max, std::numeric_limits<Cardinal>::max());
    C->SetPosition(UInt64(std::max(Rnd(double(C->Position) * double(NewMax) / double(C->Max)), 0)));
    C->SetMax(Cardinal(NewMax));
}

void TXWorkerProgress::SetMax(Cardinal Max)
{
    if (Max == 0)
        return;
    TXProgressSection* C = FCurrent;
    C->SetMax(Max);
    if (Max < C->Position)
        C->SetPosition(Max);
}

void TXWorkerProgress::StepIt()
{
    FCurrent->SetPosition(UInt64(FCurrent->Position) + 1);
}

void TXWorkerProgress::StepBy(Cardinal Count)
{
    if (Count != 0)
        FCurrent->SetPosition(UInt64(FCurrent->Position) + Count);
}

void TXWorkerProgress::SetPercent(Byte Percent)
{
    // A share of the current section's maximum: 35 of Max 200 is position 70, and values over 100
    // are capped at Max by SetPosition.
    FCurrent->SetPosition(UInt64(Rnd(double(Percent) * double(FCurrent->Max) * 0.01)));
}

void TXWorkerProgress::SetPerMille(Cardinal Value)
{
    FCurrent->SetPosition(UInt64(std::max(Rnd(double(Value) * double(FCurrent->Max) * 0.001), 0)));
}

void TXWorkerProgress::EndSection()
{
    TXProgressSection* C = FCurrent;
    // The parent moves to the ParentEnd fixed at the start, not to where the child's rounded span
    // ends; the root instead posts 1000 directly. The child is freed only after FCurrent points at
    // the parent.
    C->SetPosition(C->Max);
    if (!C->Parent) {
        SetOverall(FullScale);
        return;
    }
    TXProgressSection* P = C->Parent;
    P->SetPosition(UInt64(std::max(C->ParentEnd, 0)));
    FCurrent = P;
    FreeAndNil(P->Child);
}

// --- TXWorker ---------------------------------------------------------------------

void TXWorker::Init()
{
    inherited::Init();
    // The worker's progress object is created with an empty host.
    FProgress = IPtr<IXProgress>(New<TXWorkerProgress>(IPtr<IInterface>()));
}
