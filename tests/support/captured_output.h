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

// The standard output replaced by a pipe that is full to the brim, so that a
// write to it waits until the test reads; from construction until Stop or
// destruction.
class TBlockedOutput {
public:
    TBlockedOutput();
    ~TBlockedOutput();
    TBlockedOutput(const TBlockedOutput&) = delete;
    TBlockedOutput& operator=(const TBlockedOutput&) = delete;

    // Reads until what came holds the text (or the pipe ended), filler
    // included; gives what came.
    std::string ReadUntil(const std::string& text);
    // Gives the standard output back; a second call does nothing.
    void Stop();

private:
    int read = -1;
    int write = -1;
    int saved = -1;
};
