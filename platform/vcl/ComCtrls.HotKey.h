// The hot key editor and the up-down buttons.
//
// THotKey shows a key with its shift state and takes the next key pressed
// with its modifiers as its HotKey (a TShortCut). Combinations listed in
// InvalidKeys are replaced by the key with Modifiers; when that is invalid
// too the key is refused and the editor keeps what it had. Backspace,
// Delete and Escape alone clear it.
//
//     Edit->SetInvalidKeys({ hcNone, hcShift });   // shift-only refused
//     Edit->SetModifiers({});
//     Edit->SetHotKey(ShortCut('K', { ssCtrl, ssAlt }));
//
// TUpDown steps a number between Min and Max and shows it in the edit it
// is bound to (Associate), which it sits beside; reading Position takes a
// number typed into the edit, kept in the range.
#pragma once
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Controls.h"

enum THKInvalidKey { hcNone, hcShift, hcCtrl, hcAlt, hcShiftCtrl, hcShiftAlt, hcCtrlAlt, hcShiftCtrlAlt };
using THKInvalidKeys = TSet<THKInvalidKey>;
enum THKModifier { hkShift, hkCtrl, hkAlt, hkExt };
using THKModifiers = TSet<THKModifier>;

// The combination a shortcut's modifiers make.
THKInvalidKey HotKeyCombination(TShortCut Value);

class THotKey : public TCustomControl {
    X_CLASS(THotKey, TCustomControl)
public:
    void Create(TComponent* AOwner) override;

    TShortCut HotKey() const { return FHotKey; }
    // A shortcut of an invalid combination takes Modifiers, or becomes
    // none when that is invalid too.
    void SetHotKey(TShortCut Value);
    THKInvalidKeys InvalidKeys() const { return FInvalidKeys; }
    void SetInvalidKeys(THKInvalidKeys Value) { FInvalidKeys = Value; }
    THKModifiers Modifiers() const { return FModifiers; }
    void SetModifiers(THKModifiers Value) { FModifiers = Value; }
    // The text shown: the shortcut's, or "None".
    String DisplayText() const;

    // A key typed or set by the user.
    TNotifyEvent OnChange;

protected:
    void Paint() override;
    bool WantsKey(Word Key) override { return true; }
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

private:
    // The value Value becomes under the rules; 0 when refused.
    TShortCut Valid(TShortCut Value) const;
    TShortCut FHotKey = 0;
    THKInvalidKeys FInvalidKeys { hcNone, hcShift };
    THKModifiers FModifiers { hkAlt };
};

enum TUDBtnType { btNext, btPrev };
enum TUDAlignButton { udLeft, udRight };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

class TUpDown : public TCustomControl {
    X_CLASS(TUpDown, TCustomControl)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;

    Integer Min() const { return FMin; }
    void SetMin(Integer Value);
    Integer Max() const { return FMax; }
    void SetMax(Integer Value);
    Integer Increment() const { return FIncrement; }
    void SetIncrement(Integer Value) { FIncrement = std::max(Value, 1); }
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value) { FWrap = Value; }
    // The number in the edit when it holds one (kept in the range), else
    // the last position.
    Integer Position();
    // Kept in the range; the edit shows it.
    void SetPosition(Integer Value);
    TWinControl* Associate() const { return FAssociate; }
    // Moves beside the edit (AlignButton side), takes its height and
    // shows the position there. The edit is borrowed.
    void SetAssociate(TWinControl* Value);
    TUDAlignButton AlignButton() const { return FAlignButton; }
    void SetAlignButton(TUDAlignButton Value) { FAlignButton = Value; }

    // One step up (btNext) or down, as a click on that button makes.
    void Step(TUDBtnType Button);
    TUDClickEvent OnClick;
    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void ShowPosition();
    Integer FMin = 0;
    Integer FMax = 100;
    Integer FPosition = 0;
    Integer FIncrement = 1;
    bool FWrap = false;
    TWinControl* FAssociate = nullptr;
    TUDAlignButton FAlignButton = udRight;
};
