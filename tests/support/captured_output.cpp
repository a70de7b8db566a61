// The parts of the captured output that are the same on every platform.
#include "tests/support/captured_output.h"

TCapturedOutput::~TCapturedOutput() {
    Stop();
}

std::string TCapturedOutput::Text() const {
    return ReadFileBytes(path);
}
