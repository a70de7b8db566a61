// The parts of the console service that are the same on every platform: the
// two streams and the line printer.
#include "platform/console.h"

void TConsoleStream::Flush() const {
    // Nothing is buffered on our side: every Write reached the system.
}

const TConsoleStream& StandardOutput() {
    static const TConsoleStream stream(1);
    return stream;
}

const TConsoleStream& StandardError() {
    static const TConsoleStream stream(2);
    return stream;
}

void PrintLine(const std::string& text) {
    StandardOutput().Write(text + LINE_END);
    StandardOutput().Flush();
}
