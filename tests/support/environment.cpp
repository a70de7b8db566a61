// The parts of the test process's surroundings that are the same on every platform.
#include "tests/support/environment.h"

#include "platform/platform_word.h"

bool OnWindows() {
    return std::string(PLATFORM_WORD) == "windows";
}
