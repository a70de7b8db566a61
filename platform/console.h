// The launcher's own standard output and standard error. A text written to
// either arrives as its UTF-8 bytes, with no line end added or translated.
// Writes go straight to the system (file descriptor 1 or 2, the standard
// output or error handle on Windows), so a flush only has to hand over what
// is pending; write errors are ignored, and a write to a pipe that nobody
// reads never ends the launcher.
#pragma once

#include <string>

class TConsoleStream {
public:
    // 1 for the standard output, 2 for the standard error.
    explicit TConsoleStream(int descriptor) : descriptor(descriptor) {}
    void Write(const std::string& text) const;
    void Flush() const;

private:
    int descriptor;
};

const TConsoleStream& StandardOutput();
const TConsoleStream& StandardError();

// The platform's line end: LF on Linux, CR LF on Windows.
extern const char* const LINE_END;

// Writes the text and the line end to standard output and flushes; no lock.
void PrintLine(const std::string& text);

// Makes a write to a closed pipe an ignored error instead of a fatal signal
// (SIGPIPE on Linux; Windows sends none, so there it has nothing to do).
void IgnoreBrokenPipes();
