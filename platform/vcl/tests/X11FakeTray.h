// A system tray of the tests' own on an X display, kept apart from the
// class library's names as the other X test clients are: it owns
// _NET_SYSTEM_TRAY_S0, offers a 32-bit visual or none, announces itself
// with MANAGER and embeds whatever asks to dock: reparented into its own
// window, sized to its slot and mapped, as the desktops' trays do.
#pragma once
#include <memory>
#include <string>
#include <vector>

class TFakeTray {
public:
    TFakeTray(const std::string& DisplayName, bool OfferAlphaVisual, int Slot = 24);
    ~TFakeTray();
    TFakeTray(const TFakeTray&) = delete;
    TFakeTray& operator=(const TFakeTray&) = delete;

    bool Ok() const;
    // Takes the dock requests that came; answers the windows docked.
    const std::vector<unsigned long>& Pump();
    // The depth of a docked window and its _XEMBED_INFO (version, flags).
    int Depth(unsigned long Window);
    std::vector<long> XEmbedInfo(unsigned long Window);
    // The window is on the screen (mapped, its parents too).
    bool Viewable(unsigned long Window);
    // The tray's own window, where it puts the icons.
    unsigned long Window() const;

private:
    struct TState;
    std::unique_ptr<TState> F;
};
