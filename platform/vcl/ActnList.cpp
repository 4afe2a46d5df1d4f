/*
 * Implements the actions and action lists declared in ActnList.h. A shortcut is a virtual key in
 * the low byte with modifier bits above it; helpers turn it into modifiers and display text.
 * Actions run through their handler or through the focused control. A contained action's
 * ActionList pointer is kept in step with that list's FActions vector. A custom action's setters
 * notify registered clients on every real change. Each live list sits in a global vector, which
 * idle updating and shortcut dispatch walk over copies. TLifeWatch checks stop work when a handler
 * frees the action or list it came from.
 */
#include "platform/vcl/ActnList.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/Input.h"
#include <algorithm>

X_REGISTER_CLASS(TBasicAction)
X_REGISTER_CLASS(TContainedAction)
X_REGISTER_CLASS(TCustomAction)
X_REGISTER_CLASS(TAction)
X_REGISTER_CLASS(TCustomActionList)
X_REGISTER_CLASS(TActionList)

namespace {

// Every live list, oldest first (main thread only).
std::vector<TCustomActionList*>& Lists()
{
    // Lists join in Create and leave in BeforeDestruction, so only fully created, not yet
    // destroyed lists are here.
    static std::vector<TCustomActionList*> All;
    return All;
}

// Digits and letters are their own character, F1 to F24 become F plus the number (VK_F1 + 4 gives
// "F5"), and listed keys get short names; any other key gives empty, which makes ShortCutToText
// empty too.
String KeyName(Word Key)
{
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z'))
        return String(1, char16_t(Key));
    if (Key >= VK_F1 && Key <= VK_F24)
        return u"F" + IntToStr(Integer(Key - VK_F1 + 1));
    switch (Key) {
    case VK_BACK: return u"BkSp";
    case VK_TAB: return u"Tab";
    case VK_RETURN: return u"Enter";
    case VK_ESCAPE: return u"Esc";
    case VK_SPACE: return u"Space";
    case VK_PRIOR: return u"PgUp";
    case VK_NEXT: return u"PgDn";
    case VK_END: return u"End";
    case VK_HOME: return u"Home";
    case VK_LEFT: return u"Left";
    case VK_UP: return u"Up";
    case VK_RIGHT: return u"Right";
    case VK_DOWN: return u"Down";
    case VK_INSERT: return u"Ins";
    case VK_DELETE: return u"Del";
    default: return {};
    }
}

// The top-level control a list belongs to: its owner's, when the owner is
// a control; null when no control owns it.
TWinControl* TopOf(TComponent* Owner)
{
    auto* Control = DynamicCast<TControl>(Owner);
    if (!Control)
        return nullptr;
    // Starts from the control itself when it is windowed, then climbs the parents; the last parent
    // found replaces it, so a non-windowed control without a parent gives null.
    TWinControl* Top = DynamicCast<TWinControl>(Control);
    for (TWinControl* P = Control->Parent(); P; P = P->Parent())
        Top = P;
    return Top;
}

} // namespace

TShortCut ShortCut(Word Key, TShiftState Shift)
{
    // Only the low byte of Key is kept, so modifier bits never collide with the key; Ctrl with 'B'
    // (0x42) gives 0x4042.
    TShortCut Result = Key & 0xFF;
    if (Shift.Contains(ssShift))
        Result |= scShift;
    if (Shift.Contains(ssCtrl))
        Result |= scCtrl;
    if (Shift.Contains(ssAlt))
        Result |= scAlt;
    return Result;
}

String ShortCutToText(TShortCut Value)
{
    const String Name = KeyName(Word(Value & 0xFF));
    if (Name.empty())
        return {};
    String Result;
    // Modifiers are written in the order Ctrl, Shift, Alt whatever the bits, e.g. "Ctrl+Shift+B".
    if (Value & scCtrl)
        Result += u"Ctrl+";
    if (Value & scShift)
        Result += u"Shift+";
    if (Value & scAlt)
        Result += u"Alt+";
    return Result + Name;
}

void ShortCutToKey(TShortCut Value, Word& Key, TShiftState& Shift)
{
    Key = Value & 0xFF;
    // Shift is cleared first, so whatever the caller passed in is dropped.
    Shift = {};
    if (Value & scShift)
        Shift.Include(ssShift);
    if (Value & scCtrl)
        Shift.Include(ssCtrl);
    if (Value & scAlt)
        Shift.Include(ssAlt);
}

TControl* ActionFocusTarget()
{
    return FindControl(GetFocus());
}

// ---- TBasicAction ----

bool TBasicAction::Execute()
{
    // The handler is called from a local copy, so it still runs whole if it replaces OnExecute or
    // frees the action.
    if (const TNotifyEvent Handler = OnExecute) {
        Handler(this);
        return true;
    }
    // Without a handler, false means no focused control, or a control the action does not handle.
    TControl* Target = ActionFocusTarget();
    if (!Target || !HandlesTarget(Target))
        return false;
    ExecuteTarget(Target);
    return true;
}

bool TBasicAction::Update()
{
    if (const TNotifyEvent Handler = OnUpdate) {
        Handler(this);
        return true;
    }
    TControl* Target = ActionFocusTarget();
    if (!Target || !HandlesTarget(Target))
        return false;
    UpdateTarget(Target);
    return true;
}

// ---- TContainedAction ----

void TContainedAction::BeforeDestruction()
{
    // Leaving the list first keeps the list's FActions from holding a pointer to the freed action.
    SetActionList(nullptr);
    inherited::BeforeDestruction();
}

void TContainedAction::SetActionList(TCustomActionList* Value)
{
    // Joining appends to the new list's end, so Index reflects the order actions joined in.
    if (FActionList == Value)
        return;
    if (FActionList)
        std::erase(FActionList->FActions, this);
    FActionList = Value;
    if (Value)
        Value->FActions.push_back(this);
}

Integer TContainedAction::Index() const
{
    if (!FActionList)
        return -1;
    const auto& A = FActionList->FActions;
    return Integer(std::find(A.begin(), A.end(), this) - A.begin());
}

// ---- TCustomAction ----

void TCustomAction::BeforeDestruction()
{
    // Clients are dropped before destruction goes on, so nothing is notified of a dying action.
    FClients.clear();
    inherited::BeforeDestruction();
}

void TCustomAction::Changed()
{
    // A client may take itself off (or free the action) while it hears.
    TLifeWatch Watch(FLife);
    // A copy is iterated so clients may add or remove themselves; each is called only if still
    // registered, and the loop stops once the action is freed.
    const auto Clients = FClients;
    for (const auto& [Client, Call] : Clients) {
        if (Watch.Freed())
            return;
        const bool Still = std::any_of(FClients.begin(), FClients.end(),
            [&, Which = Client](const auto& C) { return C.first == Which; });
        if (Still)
            Call();
    }
}

void TCustomAction::AddClient(void* Client, std::function<void()> Changed)
{
    // Removing first keeps one entry per client key; re-adding replaces its callback and moves it
    // to the end.
    RemoveClient(Client);
    FClients.emplace_back(Client, std::move(Changed));
}

void TCustomAction::RemoveClient(void* Client)
{
    std::erase_if(FClients, [&, Which = Client](const auto& C) { return C.first == Which; });
}

void SetActionClient(TComponent* Client, TBasicAction*& Action, TBasicAction* Value,
    const std::function<void()>& Changed)
{
    if (Action == Value)
        return;
    // The old action loses both the client entry and the free notification, so it neither calls
    // nor notifies this client again.
    if (Action) {
        if (auto* Old = DynamicCast<TCustomAction>(Action))
            Old->RemoveClient(Client);
        Action->RemoveFreeNotification(Client);
    }
    Action = Value;
    if (!Value)
        return;
    Value->FreeNotification(Client);
    if (auto* A = DynamicCast<TCustomAction>(Value))
        A->AddClient(Client, Changed);
    // Run at once so the client shows the new action's state without waiting for a change.
    Changed();
}

// Each setter calls Changed only when the value really changes, so setting the same value notifies
// no client.
void TCustomAction::SetCaption(const String& Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    Changed();
}

void TCustomAction::SetHint(const String& Value)
{
    if (FHint == Value)
        return;
    FHint = Value;
    Changed();
}

void TCustomAction::SetImageIndex(Integer Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    Changed();
}

void TCustomAction::SetEnabled(bool Value)
{
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    Changed();
}

void TCustomAction::SetChecked(bool Value)
{
    if (FChecked == Value)
        return;
    FChecked = Value;
    Changed();
}

void TCustomAction::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    Changed();
}

void TCustomAction::SetShortCut(TShortCut Value)
{
    if (FShortCut == Value)
        return;
    FShortCut = Value;
    Changed();
}

bool TCustomAction::Update()
{
    // With OnUpdate set, the handler alone decides and the handler-lack logic is skipped.
    if (OnUpdate)
        return inherited::Update();
    TControl* Target = ActionFocusTarget();
    const bool Handled = Target && HandlesTarget(Target);
    // Disabled for want of a handler, enabled again when one is there;
    // the target may then say otherwise.
    const bool Lacking = FDisableIfNoHandler && !Handled && !OnExecute;
    // SetEnabled is called only when the lack of a handler starts or ends, so Enabled set by other
    // code is kept between those moments.
    if (Lacking != FLacksHandler) {
        FLacksHandler = Lacking;
        TLifeWatch Watch(FLife);
        SetEnabled(!Lacking);
        // SetEnabled notifies clients, which may free the action; then nothing more of it is
        // touched.
        if (Watch.Freed())
            return true;
    }
    if (Handled)
        UpdateTarget(Target);
    return Handled;
}

bool TCustomAction::Execute()
{
    TLifeWatch Watch(FLife);
    // Updating first makes Enabled current, so an action that lacks a handler refuses to run.
    Update();
    if (Watch.Freed() || !FEnabled)
        return false;
    if (FAutoCheck) {
        // AutoCheck flips Checked before the handler or target runs.
        SetChecked(!FChecked);
        if (Watch.Freed())
            return false;
    }
    return inherited::Execute();
}

// ---- TCustomActionList ----

void TCustomActionList::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    Lists().push_back(this);
}

void TCustomActionList::BeforeDestruction()
{
    std::erase(Lists(), this);
    // SetActionList erases the action from FActions, so taking the back each time shrinks the
    // vector until the loop ends.
    while (!FActions.empty())
        FActions.back()->SetActionList(nullptr);
    inherited::BeforeDestruction();
}

bool TCustomActionList::IsShortCut(Word Key, TShiftState Shift)
{
    // The first action in list order with the shortcut wins; its Execute result is returned, so a
    // disabled action yields false.
    const TShortCut Wanted = ::ShortCut(Key, Shift);
    for (TContainedAction* A : FActions) {
        auto* Action = DynamicCast<TCustomAction>(A);
        if (!Action || Action->ShortCut() != Wanted)
            continue;
        // A disabled action lets the key go on to the control.
        return Action->Execute();
    }
    return false;
}

void TCustomActionList::UpdateActions()
{
    TLifeWatch Watch(FLife);
    // Iterating a copy and checking membership skips actions that an earlier update removed or
    // freed.
    const auto Actions = FActions;
    for (TContainedAction* A : Actions) {
        if (Watch.Freed())
            return;
        // An action freed by another's handler left the list.
        if (std::find(FActions.begin(), FActions.end(), A) != FActions.end())
            A->Update();
    }
}

void UpdateActionLists()
{
    // A list may be freed by another list's update, so the copy is checked against the live set
    // before each use.
    const auto All = Lists();
    for (TCustomActionList* List : All)
        if (std::find(Lists().begin(), Lists().end(), List) != Lists().end())
            List->UpdateActions();
}

bool IsActionShortCut(TWinControl* Control, Word Key, TShiftState Shift)
{
    // A key without modifiers is left to type, e.g. plain 'A' gives ShortCut equal to the key;
    // Del, Ins and F1 to F24 go on to the lists.
    if (ShortCut(Key, Shift) == (Key & 0xFF) && Key != VK_DELETE && Key != VK_INSERT &&
        !(Key >= VK_F1 && Key <= VK_F24))
        return false; // a plain key types
    TWinControl* Top = TopOf(Control);
    const auto All = Lists();
    // The first pass tries lists whose owner shares the focused control's top-level control; the
    // second tries lists owned by no control. A list owned by a control on another form matches
    // neither.
    for (bool Own : { true, false })
        for (TCustomActionList* List : All) {
            if (std::find(Lists().begin(), Lists().end(), List) == Lists().end())
                continue;
            TWinControl* ListTop = TopOf(List->Owner());
            const bool Matches = Own ? ListTop && ListTop == Top : !DynamicCast<TControl>(List->Owner());
            if (Matches && List->IsShortCut(Key, Shift))
                return true;
        }
    return false;
}
