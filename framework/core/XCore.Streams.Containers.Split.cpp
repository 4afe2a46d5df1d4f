/*
 * Gives a collection item its own block list, which is created in Init, copied on assign and
 * emptied on clear.
 */
#include "framework/core/XCore.Streams.Containers.Split.h"

X_REGISTER_CLASS(TXSplitItem)

void TXSplitItem::Init()
{
    inherited::Init();
    FBlocks = MakeOwned<TXBlocks>();
}

bool TXSplitItem::AssignFrom(TPersistent* Source)
{
    // Self-assignment, or an item without a list, skips the copy, and the inherited part is
    // assigned either way.
    if (auto* S = DynamicCast<TXSplitItem>(Source); S && S != this && FBlocks) {
        FBlocks->Clear();
        // Block by block as they are: Add would merge touching neighbours.
        for (const TXBlock& B : *S->Blocks())
            FBlocks->TXList<TXBlock>::Add(B);
        FBlocks->Recount();
    }
    return inherited::AssignFrom(Source);
}

void TXSplitItem::Clear()
{
    inherited::Clear();
    if (FBlocks)
        FBlocks->Clear();
}
