// The update-check flavour of the day-interval gear. Its owner binds the
// date of the last check to a variable of its settings:
//
//     Gear->LastDateRef = &Settings->LastUpdateCheck;
//     if (Gear->Ask())
//         Gear->Run();          // posts the update-check action
//
// It has no schedule of its own: the base gear's check is empty, so the gear
// asks only when its owner calls it.
#pragma once
#include "framework/core/XCore.Clock.h"

// The word of the update question in the language table.
inline constexpr Cardinal UpdateQuestionWord = 0x8600C5A1u;

class TXTimedCheckUpdatesGear : public TXElapsedDaysGear {
    X_CLASS(TXTimedCheckUpdatesGear, TXElapsedDaysGear)
public:
    // The bound date; 0 without a variable.
    TDateTime GetLastDate() override;
    // Stores the date and saves the settings; nothing without a variable.
    void SetLastDate(TDateTime Value) override;
    // The framework's box with "Check now" / "No, thanks": true for the first.
    bool Ask() override;
    // Posts the update-check action on the application engine.
    void Run() override;

    TDateTime* LastDateRef = nullptr; // borrowed
};
