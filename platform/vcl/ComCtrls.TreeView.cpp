/*
 * Keeps a tree of nodes and draws it as scrolling rows, painting its lines, buttons, check boxes,
 * images and labels itself. TTreeNodes holds the root list, and each node holds its own children.
 * Changes to nodes call the view's NodesChanged, which recounts the shown rows for the scroller
 * and repaints; this is skipped while an update count is open. Expanding, collapsing and selecting
 * ask the view's On...ing handlers first and report through the matching handlers afterwards.
 * VisibleNodes flattens the expanded branches into the row order that painting, hit testing and
 * keyboard moves all index. Deletion goes through TTreeNodes::Delete, which removes children first
 * and tells the view of each node through NodeGone before freeing it.
 */
#include "platform/gdi/Colors.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/Themes.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include <algorithm>

X_REGISTER_CLASS(TTreeNode)
X_REGISTER_CLASS(TTreeNodes)
X_REGISTER_CLASS(TCustomTreeView)
X_REGISTER_CLASS(TTreeView)

namespace {

// Width in pixels of the check box cell, shared by painting and click testing.
constexpr Integer CheckBoxWidth = 16;

// The node the focus shows and the arrow keys start from: the selected one
// (the nearest parent shown when its branch is folded), else the first node
// shown, as a list shows its first row focused when none is selected.
TTreeNode* CurrentNode(TTreeNode* Selected, const std::vector<TTreeNode*>& Visible)
{
    // Walks up from the selection to the first node that appears among the shown rows.
    for (TTreeNode* N = Selected; N; N = N->Parent())
        if (std::find(Visible.begin(), Visible.end(), N) != Visible.end())
            return N;
    // Gives null only when no row is shown.
    return Visible.empty() ? nullptr : Visible.front();
}

}

// ---- Nodes

void TTreeNode::Create(TTreeNodes* AOwner)
{
    FOwner = AOwner;
}

TTreeNode::~TTreeNode()
{
    // Frees the whole subtree. TTreeNodes::Delete empties FChildren first, so nodes removed that
    // way free no children here.
    for (TTreeNode* C : FChildren)
        C->Free();
}

TCustomTreeView* TTreeNode::TreeView() const
{
    // A node with no owner has no view, so its setters only store the value.
    return FOwner ? FOwner->Owner() : nullptr;
}

void TTreeNode::Changed()
{
    if (TCustomTreeView* Tree = TreeView())
        Tree->NodesChanged();
}

void TTreeNode::SetText(const String& Value)
{
    FText = Value;
    Changed();
}

void TTreeNode::SetImageIndex(Integer Value)
{
    FImageIndex = Value;
    Changed();
}

void TTreeNode::SetSelectedIndex(Integer Value)
{
    FSelectedIndex = Value;
    Changed();
}

void TTreeNode::SetStateIndex(Integer Value)
{
    FStateIndex = Value;
    Changed();
}

void TTreeNode::SetExpanded(bool Value)
{
    if (Value == FExpanded)
        return;
    TCustomTreeView* Tree = TreeView();
    if (!Tree)
        return;
    if (Value) {
        // A veto from OnExpanding leaves the node unchanged.
        if (!Tree->CanExpand(this))
            return;
        FExpanded = true;
        // The scroll range is recounted before OnExpanded runs, so that handler sees the new rows.
        Tree->NodesChanged();
        Tree->Expand(this);
        return;
    }
    if (!Tree->CanCollapse(this))
        return;
    FExpanded = false;
    // The selection may not hide in a collapsed branch: it moves up here.
    for (TTreeNode* S = Tree->Selected(); S; S = S->FParent)
        if (S->FParent == this) {
            Tree->SetSelected(this);
            break;
        }
    Tree->NodesChanged();
    Tree->Collapse(this);
}

// Expands this node before its children. Iterating a copy of the list keeps the loop valid if a
// handler adds or deletes children.
void TTreeNode::Expand(bool Recurse)
{
    SetExpanded(true);
    if (Recurse)
        for (TTreeNode* C : std::vector<TTreeNode*>(FChildren))
            C->Expand(true);
}

// Collapses the deepest nodes first, so a selection inside climbs a level at a time before this
// node folds.
void TTreeNode::Collapse(bool Recurse)
{
    if (Recurse)
        for (TTreeNode* C : std::vector<TTreeNode*>(FChildren))
            C->Collapse(true);
    SetExpanded(false);
}

bool TTreeNode::Selected() const
{
    return TreeView() && TreeView()->Selected() == this;
}

void TTreeNode::SetSelected(bool Value)
{
    if (TCustomTreeView* Tree = TreeView()) {
        if (Value)
            Tree->SetSelected(this);
        else if (Tree->Selected() == this)
            Tree->SetSelected(nullptr);
    }
}

TTreeNode* TTreeNode::Item(Integer Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(u"Tree node index out of bounds (" + IntToStr(Index) + u")");
    return FChildren[size_t(Index)];
}

TTreeNode* TTreeNode::GetNextSibling() const
{
    // SiblingsOf gives the parent's child list, or the root list when the parent is null.
    const auto& List = FOwner->SiblingsOf(FParent);
    auto It = std::find(List.begin(), List.end(), this);
    // Returns null for the last sibling, or when this node is not in the list.
    return It == List.end() || It + 1 == List.end() ? nullptr : *(It + 1);
}

TTreeNode* TTreeNode::GetPrevSibling() const
{
    const auto& List = FOwner->SiblingsOf(FParent);
    auto It = std::find(List.begin(), List.end(), this);
    return It == List.end() || It == List.begin() ? nullptr : *(It - 1);
}

// Steps to the next node in pre-order over every node, whether or not its branch is expanded: the
// first child, else the next sibling of this node or of its nearest ancestor that has one.
TTreeNode* TTreeNode::GetNext() const
{
    if (!FChildren.empty())
        return FChildren.front();
    for (const TTreeNode* N = this; N; N = N->FParent)
        if (TTreeNode* Next = N->GetNextSibling())
            return Next;
    return nullptr;
}

Integer TTreeNode::Level() const
{
    Integer L = 0;
    for (const TTreeNode* P = FParent; P; P = P->FParent)
        ++L;
    return L;
}

Integer TTreeNode::Index() const
{
    const auto& List = FOwner->SiblingsOf(FParent);
    auto It = std::find(List.begin(), List.end(), this);
    // Returns -1 when the node is not in its sibling list.
    return It == List.end() ? -1 : Integer(It - List.begin());
}

Integer TTreeNode::AbsoluteIndex() const
{
    Integer I = 0;
    // Counts nodes in pre-order from the first node, so it costs a walk of the tree up to this
    // node.
    for (TTreeNode* N = FOwner->GetFirstNode(); N; N = N->GetNext(), ++I)
        if (N == this)
            return I;
    return -1;
}

void TTreeNode::MakeVisible()
{
    // Expands every ancestor, each of which OnExpanding may veto, and then scrolls the node into
    // view.
    for (TTreeNode* P = FParent; P; P = P->FParent)
        P->SetExpanded(true);
    if (TCustomTreeView* Tree = TreeView())
        Tree->ScrollTo(this);
}

void TTreeNode::Delete()
{
    FOwner->Delete(this);
}

void TTreeNode::DeleteChildren()
{
    while (!FChildren.empty())
        FOwner->Delete(FChildren.back());
}

void TTreeNodes::Create(TCustomTreeView* AOwner)
{
    FOwner = AOwner;
}

TTreeNodes::~TTreeNodes()
{
    for (TTreeNode* N : FRoots)
        N->Free();
}

Integer TTreeNodes::Count() const
{
    // Walks every node, so the count costs a full traversal.
    Integer N = 0;
    for (TTreeNode* Node = GetFirstNode(); Node; Node = Node->GetNext())
        ++N;
    return N;
}

TTreeNode* TTreeNodes::Item(Integer Index) const
{
    Integer I = 0;
    // Pre-order walk. A negative index never matches, so it walks every node and then throws.
    for (TTreeNode* Node = GetFirstNode(); Node; Node = Node->GetNext(), ++I)
        if (I == Index)
            return Node;
    throw EListError(u"Tree node index out of bounds (" + IntToStr(Index) + u")");
}

TTreeNode* TTreeNodes::Attach(TTreeNode* Parent, Integer Index, const String& S, void* Ptr)
{
    TTreeNode* Node = New<TTreeNode>(this);
    Node->FParent = Parent;
    Node->FText = S;
    Node->FData = Ptr;
    auto& List = SiblingsOf(Parent);
    // An index out of range is clamped: 99 with 3 siblings appends at 3, and -1 inserts at the
    // front.
    Index = std::clamp<Integer>(Index, 0, Integer(List.size()));
    List.insert(List.begin() + Index, Node);
    FOwner->NodesChanged();
    return Node;
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const String& S, void* Ptr)
{
    // Adds the node as the last sibling of Sibling, or as the last root when Sibling is null.
    TTreeNode* Parent = Sibling ? Sibling->FParent : nullptr;
    return Attach(Parent, Integer(SiblingsOf(Parent).size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const String& S)
{
    return Attach(Sibling ? Sibling->FParent : nullptr, 0, S, nullptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const String& S, void* Ptr)
{
    return Attach(Parent, Integer(SiblingsOf(Parent).size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const String& S)
{
    return Attach(Parent, 0, S, nullptr);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const String& S)
{
    // With no sibling, appends a root through Add. Otherwise the new node takes Sibling's index,
    // which puts it just before Sibling.
    if (!Sibling)
        return Add(nullptr, S);
    return Attach(Sibling->FParent, Sibling->Index(), S, nullptr);
}

void TTreeNodes::Delete(TTreeNode* Node)
{
    // Ignores null and nodes that belong to another collection.
    if (!Node || Node->FOwner != this)
        return;
    // Children go first, each told to the tree.
    while (!Node->FChildren.empty())
        Delete(Node->FChildren.back());
    auto& List = SiblingsOf(Node->FParent);
    std::erase(List, Node);
    // The view clears its selection and runs OnDeletion while the node is still alive; the node is
    // freed only after that.
    FOwner->NodeGone(Node);
    Node->Free();
    FOwner->NodesChanged();
}

void TTreeNodes::Clear()
{
    while (!FRoots.empty())
        Delete(FRoots.back());
}

void TTreeNodes::EndUpdate()
{
    // Only the call that brings the count back to zero refreshes the view. Calls made at zero are
    // ignored.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        FOwner->NodesChanged();
}

// ---- The tree view

void TCustomTreeView::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FNodes.reset(New<TTreeNodes>(this));
    FColor = clWindow;
    FTabStop = true;
    FWidth = 121;
    FHeight = 97;
    FControlStyle.Include(csOpaque);
}

void TCustomTreeView::BeforeDestruction()
{
    // Clears the selection so nothing keeps a pointer to the nodes freed along with the tree.
    FSelected = nullptr;
    // No handler hears of the nodes going with the tree.
    OnDeletion = nullptr;
    inherited::BeforeDestruction();
}

TCustomTreeView::~TCustomTreeView() = default;

void TCustomTreeView::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    Params.ExStyle |= WS_EX_CLIENTEDGE;
    // The window style copies the show flags. HasCheckBoxes later reads TVS_CHECKBOXES back from
    // this style.
    Params.Style |= TVS_SHOWSELALWAYS | (FShowButtons ? TVS_HASBUTTONS : 0) | (FShowLines ? TVS_HASLINES : 0) |
        (FShowRoot ? TVS_LINESATROOT : 0);
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // Only a removal notice clears the image list pointers, so a freed list is never drawn from.
    if (Operation != opRemove)
        return;
    if (AComponent == FImages)
        FImages = nullptr;
    if (AComponent == FStateImages)
        FStateImages = nullptr;
}

void TCustomTreeView::SetImages(TCustomImageList* Value)
{
    // Moves the free notification from the old image list to the new one.
    if (FImages)
        FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (Value)
        Value->FreeNotification(this);
    NodesChanged();
}

void TCustomTreeView::SetStateImages(TCustomImageList* Value)
{
    if (FStateImages)
        FStateImages->RemoveFreeNotification(this);
    FStateImages = Value;
    if (Value)
        Value->FreeNotification(this);
    NodesChanged();
}

void TCustomTreeView::SetShowButtons(bool Value)
{
    FShowButtons = Value;
    Invalidate();
}

void TCustomTreeView::SetShowLines(bool Value)
{
    FShowLines = Value;
    Invalidate();
}

void TCustomTreeView::SetShowRoot(bool Value)
{
    FShowRoot = Value;
    Invalidate();
}

void TCustomTreeView::SetIndent(Integer Value)
{
    FIndent = std::max(Value, 1);
    Invalidate();
}

bool TCustomTreeView::HasCheckBoxes()
{
    // Read from the live window style, so it is false until a handle exists.
    return HandleAllocated() && (DWORD(GetWindowLongPtr(Handle(), GWL_STYLE)) & TVS_CHECKBOXES) != 0;
}

Integer TCustomTreeView::RowHeight() const
{
    // A row is the text height plus 2, or the image height if that is taller, plus 2 more.
    return std::max(MeasureText(FFont.get(), u"Wg").cy + 2, FImages ? FImages->Height() : 0) + 2;
}

TRect TCustomTreeView::RowsArea()
{
    const TRect C = ClientRect();
    // The scroll strip is taken off the right side when scrolling is needed.
    return { C.Left, C.Top, FScroll.Needed() ? ScrollStrip().Left : C.Right, C.Bottom };
}

Integer TCustomTreeView::VisibleRowCount()
{
    // Counts at least one row, even when the client area is shorter than a row.
    return std::max(ClientRect().Height() / RowHeight(), 1);
}

std::vector<TTreeNode*> TCustomTreeView::VisibleNodes() const
{
    std::vector<TTreeNode*> Result;
    // Depth first with an explicit stack of sibling lists.
    std::vector<std::pair<const std::vector<TTreeNode*>*, size_t>> Stack { { &FNodes->FRoots, 0 } };
    while (!Stack.empty()) {
        auto& [List, At] = Stack.back();
        if (At >= List->size()) {
            Stack.pop_back();
            continue;
        }
        TTreeNode* Node = (*List)[At++];
        Result.push_back(Node);
        // Children of collapsed nodes are skipped, so the result matches the drawn rows in order.
        if (Node->FExpanded && !Node->FChildren.empty())
            Stack.push_back({ &Node->FChildren, 0 });
    }
    return Result;
}

void TCustomTreeView::NodesChanged()
{
    // Inside an update the refresh is left for the EndUpdate that brings the count to zero.
    if (FNodes && FNodes->FUpdateCount > 0)
        return;
    // The scroll range is the number of shown rows, and a page is the number of rows that fit.
    FScroll.SetRange(Integer(VisibleNodes().size()), VisibleRowCount());
    Invalidate();
}

void TCustomTreeView::Resize()
{
    FScroll.SetRange(Integer(VisibleNodes().size()), VisibleRowCount());
    inherited::Resize();
}

void TCustomTreeView::NodeGone(TTreeNode* Node)
{
    if (FSelected == Node)
        FSelected = nullptr;
    // Copies the handler before calling it.
    if (const TTVExpandedEvent Handler = OnDeletion)
        Handler(this, Node);
}

TTreeNode* TCustomTreeView::TopItem() const
{
    const std::vector<TTreeNode*> Rows = VisibleNodes();
    // Null when the scroll position lies past the last row.
    return size_t(FScroll.Position()) < Rows.size() ? Rows[size_t(FScroll.Position())] : nullptr;
}

void TCustomTreeView::ScrollTo(TTreeNode* Node)
{
    const std::vector<TTreeNode*> Rows = VisibleNodes();
    auto It = std::find(Rows.begin(), Rows.end(), Node);
    if (It == Rows.end())
        return;
    // The range is refreshed first so that Page matches the current size.
    FScroll.SetRange(Integer(Rows.size()), VisibleRowCount());
    const Integer Row = Integer(It - Rows.begin());
    // Scrolls only as far as needed. With page 10 and position 5, row 20 sets the position to 11,
    // making it the last row shown.
    if (Row < FScroll.Position())
        FScroll.SetPosition(Row);
    else if (Row >= FScroll.Position() + FScroll.Page())
        FScroll.SetPosition(Row - FScroll.Page() + 1);
    Invalidate();
}

TTreeNode* TCustomTreeView::GetNodeAt(Integer X, Integer Y)
{
    const TRect Rows = RowsArea();
    if (X < Rows.Left || X >= Rows.Right || Y < Rows.Top || Y >= Rows.Bottom)
        return nullptr;
    const std::vector<TTreeNode*> Visible = VisibleNodes();
    // With a row height of 18, a scroll position of 3 and Y 40 pixels below the top, this picks
    // row 3 + 2 = 5.
    const size_t Index = size_t(FScroll.Position() + (Y - Rows.Top) / RowHeight());
    return Index < Visible.size() ? Visible[Index] : nullptr;
}

Integer TCustomTreeView::NodeLeft(const TTreeNode* Node) const
{
    // The root cell is an extra indent column that holds root buttons or lines.
    const Integer RootCell = FShowRoot && (FShowButtons || FShowLines) ? 1 : 0;
    // Level 2 with a root cell and an indent of 19 starts at 3*19 + 2 = 59.
    return (Node->Level() + RootCell) * FIndent + 2;
}

void TCustomTreeView::SetSelected(TTreeNode* Node)
{
    if (Node == FSelected)
        return;
    TLifeWatch Watch(FLife);
    // OnChanging may veto the change or free the view.
    if (!CanChange(Node) || Watch.Freed())
        return;
    FSelected = Node;
    if (Node)
        ScrollTo(Node);
    Invalidate();
    Change(Node);
}

bool TCustomTreeView::CanChange(TTreeNode* Node)
{
    bool Allow = true;
    if (const TTVChangingEvent Handler = OnChanging)
        Handler(this, Node, Allow);
    return Allow;
}

void TCustomTreeView::Change(TTreeNode* Node)
{
    if (const TTVChangedEvent Handler = OnChange)
        Handler(this, Node);
}

bool TCustomTreeView::CanExpand(TTreeNode* Node)
{
    bool Allow = true;
    if (const TTVExpandingEvent Handler = OnExpanding)
        Handler(this, Node, Allow);
    return Allow;
}

bool TCustomTreeView::CanCollapse(TTreeNode* Node)
{
    bool Allow = true;
    if (const TTVExpandingEvent Handler = OnCollapsing)
        Handler(this, Node, Allow);
    return Allow;
}

void TCustomTreeView::Expand(TTreeNode* Node)
{
    if (const TTVExpandedEvent Handler = OnExpanded)
        Handler(this, Node);
}

void TCustomTreeView::Collapse(TTreeNode* Node)
{
    if (const TTVExpandedEvent Handler = OnCollapsed)
        Handler(this, Node);
}

void TCustomTreeView::ToggleExpanded(TTreeNode* Node)
{
    if (Node && Node->HasChildren())
        Node->SetExpanded(!Node->Expanded());
}

void TCustomTreeView::FullExpand()
{
    for (TTreeNode* N : std::vector<TTreeNode*>(FNodes->FRoots))
        N->Expand(true);
}

void TCustomTreeView::FullCollapse()
{
    for (TTreeNode* N : std::vector<TTreeNode*>(FNodes->FRoots))
        N->Collapse(true);
}

void TCustomTreeView::Paint()
{
    TCanvas* C = Canvas();
    const TRect Rows = RowsArea();
    TCustomStyleServices* Style = StyleServices();
    C->Brush()->SetColor(FColor);
    C->FillRect(Rows);
    const bool Boxes = HasCheckBoxes();
    const std::vector<TTreeNode*> Visible = VisibleNodes();
    // The focus frame is drawn only while the view has focus.
    TTreeNode* const Current = Focused() ? CurrentNode(FSelected, Visible) : nullptr;
    const Integer Row = RowHeight();
    const Integer RootCell = FShowRoot && (FShowButtons || FShowLines) ? 1 : 0;
    auto Line = [&](TRect R) {
        C->Brush()->SetColor(clGray);
        C->FillRect(R);
    };
    Integer Y = Rows.Top;
    for (size_t I = size_t(FScroll.Position()); I < Visible.size() && Y < Rows.Bottom; ++I, Y += Row) {
        TTreeNode* Node = Visible[I];
        const Integer Left = NodeLeft(Node);
        const Integer Mid = Y + Row / 2;
        // Lines: down through the cells of ancestors that go on below, and
        // from this node's cell to the node.
        if (FShowLines) {
            const Integer Level = Node->Level();
            Integer Depth = Level;
            // Goes from the node up through its ancestors, one indent column further left each
            // step, and stops at the node whose column would fall below zero.
            for (TTreeNode* A = Node; A && Depth + RootCell >= 1; A = A->Parent(), --Depth) {
                // The centre of the column: depth 0 with a root cell and an indent of 19 gives 9 +
                // 2 = 11.
                const Integer CellX = (Depth + RootCell - 1) * FIndent + FIndent / 2 + 2;
                if (A == Node) {
                    // The node's own vertical line runs through the whole row when a sibling
                    // follows, and stops at mid-row for the last sibling.
                    Line({ CellX, Y, CellX + 1, A->GetNextSibling() ? Y + Row : Mid });
                    Line({ CellX, Mid, Left - 2, Mid + 1 });
                } else if (A->GetNextSibling()) {
                    // An ancestor with a following sibling gets a line through this row, linking
                    // to that sibling further down.
                    Line({ CellX, Y, CellX + 1, Y + Row });
                }
            }
        }
        if (FShowButtons && Node->HasChildren() && (Node->Level() + RootCell) >= 1) {
            // The button takes the indent column just left of the node, at Left minus FIndent.
            const Integer CellX = (Node->Level() + RootCell - 1) * FIndent + 2;
            Style->DrawElement(C,
                Style->GetElementDetails(Node->Expanded() ? teTreeViewGlyphOpened : teTreeViewGlyphClosed),
                { CellX, Y, CellX + FIndent, Y + Row });
        }
        Integer X = Left;
        // Check boxes take the place of state images.
        if (Boxes) {
            Style->DrawElement(C, Style->GetElementDetails(Node->Checked() ? teCheckBoxChecked : teCheckBoxUnchecked),
                { X, Y, X + CheckBoxWidth, Y + Row });
            X += CheckBoxWidth + 2;
        } else if (FStateImages && Node->StateIndex() >= 0) {
            FStateImages->Draw(C, X, Y + (Row - FStateImages->Height()) / 2, Node->StateIndex(), FEnabled);
            X += FStateImages->Width() + 2;
        }
        if (FImages) {
            // The selected node uses its SelectedIndex when that is set.
            const Integer Image =
                Node == FSelected && Node->SelectedIndex() >= 0 ? Node->SelectedIndex() : Node->ImageIndex();
            if (Image >= 0)
                FImages->Draw(C, X, Y + (Row - FImages->Height()) / 2, Image, FEnabled);
            // The image slot is reserved even when no image is drawn, so labels stay lined up.
            X += FImages->Width() + 2;
        }
        const bool Sel = Node == FSelected;
        // The label is as wide as its text plus 4, cut off at the rows area.
        const TRect Label { X, Y + 1, std::min(X + C->TextWidth(Node->Text()) + 4, Rows.Right), Y + Row - 1 };
        if (Sel) {
            C->Brush()->SetColor(Focused() ? clHighlight : clBtnFace);
            C->FillRect(Label);
        }
        DrawControlText(C, Node->Text(), { X + 2, Y, Rows.Right, Y + Row },
            Sel && Focused() ? clHighlightText
                : FEnabled   ? clWindowText
                             : clGrayText);
        if (Node == Current)
            DrawFocusFrame(C, { Label.Left, Label.Top, std::max(Label.Right, Label.Left + 1), Label.Bottom });
    }
    if (FScroll.Needed())
        FScroll.Paint(C, ScrollStrip());
}

void TCustomTreeView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    inherited::MouseDown(Button, Shift, X, Y);
    // Stops here if the handler freed the view or StripMouseDown reports that the click was taken.
    if (Watch.Freed() || StripMouseDown(X, Y))
        return;
    TTreeNode* Node = GetNodeAt(X, Y);
    if (!Node || Button != mbLeft)
        return;
    const Integer Left = NodeLeft(Node);
    if (X < Left) {
        // In the button's cell.
        if (FShowButtons && X >= Left - FIndent - 2)
            ToggleExpanded(Node);
        return;
    }
    // Hit test for the check box, which sits right at the node's left edge.
    if (HasCheckBoxes() && X < Left + CheckBoxWidth) {
        Node->SetChecked(!Node->Checked());
        // OnStateChange reports the toggled check.
        if (const TTVExpandedEvent Handler = OnStateChange)
            Handler(this, Node);
        return;
    }
    SetSelected(Node);
}

void TCustomTreeView::DblClick()
{
    // Toggles only if the double-click handler left the selection where it was.
    TTreeNode* Node = FSelected;
    TLifeWatch Watch(FLife);
    inherited::DblClick();
    if (!Watch.Freed() && Node && FSelected == Node)
        ToggleExpanded(Node);
}

void TCustomTreeView::KeyDown(Word& Key, TShiftState Shift)
{
    TLifeWatch Watch(FLife);
    inherited::KeyDown(Key, Shift);
    // A Key set to 0 by OnKeyDown means the key was already handled.
    if (Watch.Freed() || Key == 0)
        return;
    const std::vector<TTreeNode*> Visible = VisibleNodes();
    if (Visible.empty())
        return;
    // From the node shown focused: the first Down goes to the node after it.
    TTreeNode* const Current = CurrentNode(FSelected, Visible);
    // Current is never null here because Visible is not empty.
    const Integer At = Integer(std::find(Visible.begin(), Visible.end(), Current) - Visible.begin());
    TTreeNode* Next = nullptr;
    switch (Key) {
    // Up and Down stop at the first and last rows.
    case VK_UP: Next = Visible[size_t(std::max(At - 1, 0))]; break;
    case VK_DOWN: Next = Visible[size_t(std::min(At + 1, Integer(Visible.size()) - 1))]; break;
    case VK_HOME: Next = Visible.front(); break;
    case VK_END: Next = Visible.back(); break;
    case VK_LEFT:
        // Left folds an expanded node, otherwise moves to its parent; a root has none, so nothing
        // happens.
        if (Current->Expanded())
            Current->SetExpanded(false);
        else
            Next = Current->Parent();
        break;
    case VK_RIGHT:
        // Right unfolds a node that has children, otherwise moves to its first child if one
        // exists.
        if (Current->HasChildren() && !Current->Expanded())
            Current->SetExpanded(true);
        else
            Next = Current->GetFirstChild();
        break;
    case VK_SPACE:
        if (HasCheckBoxes())
            Current->SetChecked(!Current->Checked());
        break;
    // Other keys keep their value and go on to default handling.
    default: return;
    }
    // Handled keys are zeroed, even when they changed nothing.
    Key = 0;
    if (!Watch.Freed() && Next)
        SetSelected(Next);
}
