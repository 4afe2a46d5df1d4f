// The design background form: a background window whose page preview
// shows a monitor's page as the wallpaper would (the live design preview
// while the settings are edited).
#pragma once
#include "calendar_windows/XBgFrm.h"
#include "calendar_pages/XDesign.Preview.h"

class TXDesignBgFrm : public TXBgFrm {
    X_CLASS(TXDesignBgFrm, TXBgFrm)
public:
    void Create(TComponent* AOwner) override;

    // At the page's own pixels, without a border.
    TXPagePreview* Preview() const { return FPreview; }

protected:
    // The preview takes the form's client area (the primary monitor with
    // the dialog's FullScreenPreview), its page that size over the whole
    // page, and renders.
    void FormResized() override;

private:
    TXPagePreview* FPreview = nullptr;
};

class TXDesignBgForm : public TXCustomBgForm {
    X_CLASS(TXDesignBgForm, TXCustomBgForm)
public:
    void InitDialog() override;
    void CreateForm() override;

    bool FullScreenPreview() const { return FFullScreenPreview; }
    void SetFullScreenPreview(bool Value);
    TXDesignBgFrm* DesignForm() const { return DynamicCast<TXDesignBgFrm>(Form()); }
    // The form's preview; null without a form.
    TXPagePreview* Preview() const { return DesignForm() ? DesignForm()->Preview() : nullptr; }

private:
    bool FFullScreenPreview = false;
};
