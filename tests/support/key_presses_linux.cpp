// Key presses by xdotool: keydown, a pause of a few frames, keyup.
#include "tests/support/key_presses.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "frontend/launcher.h"
#include "tests/support/run_program.h"

namespace {

// Finds the launcher's window once, focuses it, then sends each key as two xdotool runs with a
// pause after both, so one key takes at least 300 ms.
constexpr std::chrono::milliseconds HOLD{150};
constexpr const char* XDOTOOL = "/usr/bin/xdotool";

}  // namespace

void PressKeys(const std::vector<std::string>& keys) {
    const std::string title = std::string("^") + TLauncher::TITLE + "$";
    TProgramResult found = RunProgram({XDOTOOL, "search", "--sync", "--onlyvisible", "--name", title, "windowfocus",
                                       "--sync"});
    // A failed assertion returns from this function alone: the calling test runs on, with no key
    // pressed.
    ASSERT_EQ(found.status, 0) << found.error;
    for (const std::string& key : keys) {
        RunProgram({XDOTOOL, "keydown", key});
        std::this_thread::sleep_for(HOLD);
        RunProgram({XDOTOOL, "keyup", key});
        std::this_thread::sleep_for(HOLD);
    }
}
