// The moment the root window names a new picture (_XROOTPMAP_ID), seen
// from a thread with an X connection of its own (DISPLAY's, through xcb,
// whose names stay apart from ours); made before the change is asked for.
// Seen runs on the watching thread at that moment, when given (to stop a
// program there, its CPU time counted up to its picture and no further).
#pragma once
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
#include <xcb/xcb.h>

namespace XBench {

class TRootPictureWatch {
public:
    explicit TRootPictureWatch(std::function<void()> Seen = {})
        : FConnection(xcb_connect(nullptr, nullptr))
        , FOnSeen(std::move(Seen))
    {
        if (xcb_connection_has_error(FConnection))
            return;
        const char Name[] = "_XROOTPMAP_ID";
        xcb_intern_atom_reply_t* Atom =
            xcb_intern_atom_reply(FConnection, xcb_intern_atom(FConnection, 0, std::strlen(Name), Name), nullptr);
        if (!Atom)
            return;
        FAtom = Atom->atom;
        std::free(Atom);
        const xcb_window_t Root = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        const uint32_t Mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        std::free(xcb_request_check(FConnection,
            xcb_change_window_attributes_checked(FConnection, Root, XCB_CW_EVENT_MASK, &Mask)));
        FThread = std::thread([this] { Watch(); });
    }
    ~TRootPictureWatch()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        xcb_disconnect(FConnection);
    }
    TRootPictureWatch(const TRootPictureWatch&) = delete;
    TRootPictureWatch& operator=(const TRootPictureWatch&) = delete;
    // When the picture changed; false when it has not yet.
    bool Changed(std::chrono::steady_clock::time_point& At) const
    {
        if (!FSeen)
            return false;
        At = FAt;
        return true;
    }

private:
    xcb_connection_t* FConnection;
    xcb_atom_t FAtom = 0;
    std::function<void()> FOnSeen;
    std::thread FThread;
    std::atomic<bool> FStop { false }, FSeen { false };
    std::chrono::steady_clock::time_point FAt;

    void Watch()
    {
        pollfd Fd { xcb_get_file_descriptor(FConnection), POLLIN, 0 };
        while (!FStop && !FSeen) {
            while (xcb_generic_event_t* E = xcb_poll_for_event(FConnection)) {
                if ((E->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                    reinterpret_cast<xcb_property_notify_event_t*>(E)->atom == FAtom && !FSeen) {
                    FAt = std::chrono::steady_clock::now();
                    if (FOnSeen)
                        FOnSeen();
                    FSeen = true;
                }
                std::free(E);
            }
            ::poll(&Fd, 1, 20);
        }
    }
};

}
