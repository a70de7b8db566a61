// The standard output handle replaced by a file's with SetStdHandle, undone at
// the end. The launcher's console looks the handle up at every write.
#include "tests/support/captured_output.h"

#include <cstdio>
#include <stdexcept>

#include <windows.h>

#include "platform/handle_windows.h"
#include "platform/wide_windows.h"

TCapturedOutput::TCapturedOutput() : path(folder / "stdout") {
    std::fflush(stdout);
    HANDLE file = CreateFileW(WideFromString(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    saved = DescriptorOfHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    if (!SetStdHandle(STD_OUTPUT_HANDLE, file)) {
        CloseHandle(file);
        throw std::runtime_error("cannot redirect the standard output");
    }
}

TCapturedOutput::~TCapturedOutput() {
    Stop();
}

std::string TCapturedOutput::Text() const {
    return ReadFileBytes(path);
}

void TCapturedOutput::Stop() {
    if (saved < 0) return;
    HANDLE file = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, HandleOfDescriptor(saved));
    CloseHandle(file);
    saved = -1;
}
