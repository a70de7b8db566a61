// Standard output and error as raw writes to descriptors 1 and 2.
#include "platform/console.h"

#include <cerrno>
#include <csignal>

#include <unistd.h>

const char* const LINE_END = "\n";

void TConsoleStream::Write(const std::string& text) const {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = write(descriptor, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // nobody reads: what we write is lost
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}
