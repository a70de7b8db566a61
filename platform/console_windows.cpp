// Standard output and error through the process's standard handles, written
// with WriteFile as the bytes are. The handle is looked up at every write, so
// a standard handle that is replaced later is the one written to.
#include "platform/console.h"

#include <windows.h>

const char* const LINE_END = "\r\n";

namespace {

// WriteFile takes a 32-bit count.
constexpr std::size_t LARGEST_WRITE = 0x40000000;

HANDLE StandardHandle(int descriptor) {
    return GetStdHandle(descriptor == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}

}  // namespace

void TConsoleStream::Write(const std::string& text) const {
    HANDLE handle = StandardHandle(descriptor);
    // A windowed launcher started without a standard output has none to write to.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        DWORD piece = static_cast<DWORD>(left < LARGEST_WRITE ? left : LARGEST_WRITE);
        DWORD written = 0;
        if (!WriteFile(handle, data, piece, &written, nullptr) || written == 0) return;
        data += written;
        left -= written;
    }
}

void IgnoreBrokenPipes() {
    // A write to a pipe that nobody reads fails with an error on Windows; no signal comes.
}
