// Actions: one command (a caption, a shortcut, enabled and checked states)
// shared by the menu items and buttons that show it, and the lists that
// hold them.
//
//     auto* List = New<TActionList>(Form);
//     auto* Bold = New<TAction>(Form);
//     Bold->SetCaption(u"Bold");
//     Bold->SetShortCut(ShortCut('B', { ssCtrl }));
//     Bold->OnExecute = [](TObject*) { ... };
//     Bold->SetActionList(List);
//
// Executing: an action with OnExecute runs it; one without runs on the
// focus target (the control with the keyboard focus) when it handles that
// target (HandlesTarget, ExecuteTarget). Updating, whenever the
// application's loop falls idle, for every action of every list: OnUpdate
// when set, else the focus target's state (UpdateTarget); an action that
// neither has OnExecute nor finds a target is disabled while so
// (DisableIfNoHandler). A key down with an action's shortcut executes the
// action, when enabled, of a list that belongs to the focused control's
// form (a list owned by the form or by a control on it), or of a list
// owned by no control at all; the key goes no further then.
//
// Handlers may free their action or its list: nothing of them is touched
// afterwards.
#pragma once
#include "platform/rtl/Component.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/vcl/Controls.h"
#include <functional>
#include <vector>

// A key and its modifiers in one word: the virtual key in the low byte.
using TShortCut = Word;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(Word Key, TShiftState Shift);
// "Ctrl+Shift+B", "F5", "Del"; empty for none.
String ShortCutToText(TShortCut Value);
// The other way: the virtual key (low byte) and the modifiers.
void ShortCutToKey(TShortCut Value, Word& Key, TShiftState& Shift);

class TCustomActionList;

class TBasicAction : public TComponent {
    X_CLASS(TBasicAction, TComponent)
public:
    // Whether the action acts on Target and how.
    virtual bool HandlesTarget(TObject* Target) { return false; }
    virtual void UpdateTarget(TObject* Target) { }
    virtual void ExecuteTarget(TObject* Target) { }
    // True when a handler or a target took it.
    virtual bool Execute();
    virtual bool Update();

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

protected:
    TLifeMark FLife;
};

class TContainedAction : public TBasicAction {
    X_CLASS(TContainedAction, TBasicAction)
public:
    void BeforeDestruction() override;

    TCustomActionList* ActionList() const { return FActionList; }
    void SetActionList(TCustomActionList* Value);
    const String& Category() const { return FCategory; }
    void SetCategory(const String& Value) { FCategory = Value; }
    // The place in its list; -1 without one.
    Integer Index() const;

private:
    TCustomActionList* FActionList = nullptr;
    String FCategory;
};

class TCustomAction : public TContainedAction {
    X_CLASS(TCustomAction, TContainedAction)
public:
    void BeforeDestruction() override;

    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value);
    const String& Hint() const { return FHint; }
    void SetHint(const String& Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    // A picture of the image list of whatever shows the action; -1 none.
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    // Execute turns Checked over first.
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value) { FAutoCheck = Value; }
    bool DisableIfNoHandler() const { return FDisableIfNoHandler; }
    void SetDisableIfNoHandler(bool Value) { FDisableIfNoHandler = Value; }

    // Updates, then runs when enabled.
    bool Execute() override;
    bool Update() override;

    // What shows the action (a menu item) hears of every change of it;
    // Client is the key to take it off again.
    void AddClient(void* Client, std::function<void()> Changed);
    void RemoveClient(void* Client);

protected:
    void Changed();

private:
    String FCaption;
    String FHint;
    bool FEnabled = true;
    bool FChecked = false;
    bool FVisible = true;
    bool FAutoCheck = false;
    bool FDisableIfNoHandler = true;
    bool FLacksHandler = false;
    TShortCut FShortCut = 0;
    Integer FImageIndex = -1;
    std::vector<std::pair<void*, std::function<void()>>> FClients;
};

class TAction : public TCustomAction {
    X_CLASS(TAction, TCustomAction)
};

class TCustomActionList : public TComponent {
    X_CLASS(TCustomActionList, TComponent)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;

    Integer ActionCount() const { return Integer(FActions.size()); }
    TContainedAction* Actions(Integer Index) const { return FActions[size_t(Index)]; }
    // Executes the enabled action with this shortcut; true when one ran.
    bool IsShortCut(Word Key, TShiftState Shift);
    // Brings every action's state up to date.
    void UpdateActions();

private:
    friend class TContainedAction;
    std::vector<TContainedAction*> FActions;
    TLifeMark FLife;
};

class TActionList : public TCustomActionList {
    X_CLASS(TActionList, TCustomActionList)
};

// What shows an action (a menu item, a tool button) takes Value in place of
// Action: it leaves the old one, hears of the new one's freeing and of every
// change of it (Changed, run at once too).
void SetActionClient(TComponent* Client, TBasicAction*& Action, TBasicAction* Value,
    const std::function<void()>& Changed);

// The control the actions without a handler work on: the windowed control
// with the keyboard focus; null for none.
TControl* ActionFocusTarget();
// Every action list updates its actions (the application does it when its
// loop falls idle).
void UpdateActionLists();
// The shortcut of a key down on Control: the actions of the lists of its
// form, then those of lists owned by no control; true when one ran.
bool IsActionShortCut(TWinControl* Control, Word Key, TShiftState Shift);
