// The slide-show options: how many seconds (1 to 9999) a slide stays.
// "Save" answers 1, "Save & Start Slide Show" 6, Cancel 2; only the first
// two take the seconds.
//
//     Dialog->SetSlideInterval(Desktop->SlideInterval());
//     const Integer R = Dialog->Execute();
//     if (R == 1 || R == 6) Desktop->SetSlideInterval(Dialog->SlideInterval());
#pragma once
#include "framework/forms/XDlg.h"

class TLabel;
class TEdit;
class TUpDown;
class TXGroupBox;
class TButton;

class TXSlideShowOptionsDlg : public TXWinForm {
    X_CLASS(TXSlideShowOptionsDlg, TXWinForm)
public:
    void Create(TComponent* AOwner) override;
    void LanguageChanged() override;

    TXGroupBox* GroupBox1() const { return FGroupBox1; }
    TLabel* Label1() const { return FLabel1; }
    TEdit* SecEdit() const { return FSecEdit; }
    TUpDown* SecUpDown() const { return FSecUpDown; }
    TLabel* Label2() const { return FLabel2; }
    TButton* StartBtn() const { return FStartBtn; }
    TButton* OKBtn() const { return FOKBtn; }
    TButton* CancelBtn() const { return FCancelBtn; }

private:
    // The row and the buttons make room for their texts: a language or a
    // font wider than the design's moves the controls right and widens the
    // form, never below the design's sizes.
    void FitToTexts();
    // Value of the 96-dpi design at the screen's scale.
    static Integer Scaled(Integer Value);

    TXGroupBox* FGroupBox1 = nullptr;
    TLabel* FLabel1 = nullptr;
    TEdit* FSecEdit = nullptr;
    TUpDown* FSecUpDown = nullptr;
    TLabel* FLabel2 = nullptr;
    TButton* FStartBtn = nullptr;
    TButton* FOKBtn = nullptr;
    TButton* FCancelBtn = nullptr;
};

class TXSlideShowOptionsDialog : public TXCustomDialog {
    X_CLASS(TXSlideShowOptionsDialog, TXCustomDialog)
public:
    void InitDialog() override;
    void LoadFormData() override;
    void SaveFormData() override;
    void LanguageChanged() override;

    // Seconds.
    Integer SlideInterval() const { return FSlideInterval; }
    void SetSlideInterval(Integer Value) { FSlideInterval = Value; }

private:
    Integer FSlideInterval = 0;
};
