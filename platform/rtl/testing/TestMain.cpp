// Main of every test program: units are initialised before the first test
// and finalised after the last, as in a real program. The program gets a
// home, XDG folders and a runtime folder of its own, removed at exit, so
// nothing a test starts up (the user's folders, the registry file, the
// single-instance lock and socket) meets the user's running programs, and
// windows stay off any display.
// A test of what initialising units does runs alone in a process of its
// own where none was initialised (Testing::RunThisTestWithoutUnits).
#include "platform/rtl/Units.h"
#include "platform/rtl/testing/Testing.h"
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <vector>
#include <gtest/gtest.h>

// Leak checks in sanitizer builds: fontconfig keeps a few bytes of its
// cache list for the life of the process (the text library frees its font
// map and cairo's caches at the end, but fontconfig's own list stays).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// Thread sanitizer builds: pango matches fonts on threads of its own and
// hands fontconfig's results to the caller through glib's locks, which are
// not instrumented, so every read of those results looks like a race.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libfontconfig.so\n";
}

// No test reaches the network: the HTTP client asks this before it opens
// a socket, and only the loopback addresses pass.
extern "C" bool x_net_socket_allowed(const struct sockaddr* Address)
{
    if (Address->sa_family == AF_INET) {
        in_addr_t A = ntohl(reinterpret_cast<const sockaddr_in*>(Address)->sin_addr.s_addr);
        return (A >> 24) == 127;
    }
    if (Address->sa_family == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(Address)->sin6_addr, &in6addr_loopback,
                   sizeof(in6_addr)) == 0;
    return Address->sa_family == AF_UNIX;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    Testing::TTempFolder Home("quorvale-home");
    const std::filesystem::path Runtime = Home / "run";
    std::filesystem::create_directory(Runtime);
    std::filesystem::permissions(Runtime, std::filesystem::perms::owner_all);
    std::vector<std::unique_ptr<Testing::TScopedEnv>> Env;
    auto Set = [&Env](const char* Name, const std::optional<std::string>& Value) {
        Env.push_back(std::make_unique<Testing::TScopedEnv>(Name, Value));
    };
    // A test run again by its own test keeps what its parent made private
    // and what the test set for it.
    if (!std::getenv(Testing::ChildRunVariable)) {
        Set("HOME", Home.Path().string());
        Set("XDG_RUNTIME_DIR", Runtime.string());
        // The user folders follow HOME (a test that moves HOME moves them
        // too); the system ones are the defaults, not the user's additions.
        for (const char* Name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                 "XDG_CONFIG_DIRS", "XDG_DATA_DIRS" })
            Set(Name, std::nullopt);
        // No session bus: nothing a test starts talks to the user's services.
        Set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    }
    // Tests put windows on a display only when they start one themselves;
    // nothing reaches the user's own display.
    if (!std::getenv(Testing::OnDisplayVariable)) {
        Set("X_PRESENTER", "headless");
        Set("DISPLAY", std::nullopt);
        Set("WAYLAND_DISPLAY", std::nullopt);
    }
    if (std::getenv(Testing::NoUnitsVariable))
        return RUN_ALL_TESTS();
    InitializeUnits();
    int Result = RUN_ALL_TESTS();
    FinalizeUnits();
    return Result;
}
