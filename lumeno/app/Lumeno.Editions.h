// The wallpaper calendar's editions data module: the editions engine,
// given the pack headers and the editions settings of the program's data
// module. The tray form sets its folders and network engine and starts it
// once the data is loaded.
//
//     Editions = New<TEditionsModule>(Application);
//     Editions->SetData(Data);
#pragma once
#include "platform/rtl/Component.h"

class TData;
class TXFotoEditionsEngine;

class TEditionsModule : public TComponent {
    X_CLASS(TEditionsModule, TComponent)
public:
    void Create(TComponent* AOwner) override;

    TXFotoEditionsEngine* EEngine() const { return FEngine; }
    // DataModuleCreate's wiring: Headers := Titles, the settings' Editions.
    void SetData(TData* Data);

private:
    TXFotoEditionsEngine* FEngine = nullptr; // owned as a component
};
