// Captures what the process writes to its standard output (descriptor 1 on
// Linux, the standard output handle on Windows: where the engine's lines go) into a file, from construction until Stop or
// destruction, so that a test can read the exact bytes, also while it runs.
#pragma once

#include <string>

#include "tests/support/temp_folder.h"

class TCapturedOutput {
public:
    TCapturedOutput();
    ~TCapturedOutput();
    TCapturedOutput(const TCapturedOutput&) = delete;
    TCapturedOutput& operator=(const TCapturedOutput&) = delete;

    // Everything written so far, also after Stop.
    std::string Text() const;
    // Gives descriptor 1 back to what it was; a second call does nothing.
    void Stop();

private:
    TTempFolder folder;
    std::string path;
    int saved = -1;
};
