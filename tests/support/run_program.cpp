// The parts of running programs that are the same on every platform.
#include "tests/support/run_program.h"

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Waits for text by searching all output captured so far before each ReadSome, so text that came
// earlier succeeds at once, even with no time left.
bool TRunningProgram::WaitForOutput(const std::string& text, milliseconds timeout) {
    auto deadline = steady_clock::now() + timeout;
    while (result.output.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0 || out < 0) return false;
        if (!ReadSome(left)) return false;
    }
    return true;
}

TProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& folder) {
    TRunningProgram program(argv, folder);
    return program.Finish(std::chrono::minutes(10));
}

int TTestPipe::TakeReadEnd() {
    int taken = read;
    // Ownership has passed to the taker; the -1 tells this object it has no read end to close.
    read = -1;
    return taken;
}
