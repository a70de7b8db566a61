// The standard output handle replaced by a file's or a full pipe's with
// SetStdHandle, undone at the end. The launcher's console looks the handle up
// at every write.
#include "tests/support/captured_output.h"

#include <cstdio>
#include <stdexcept>

#include <windows.h>

#include "platform/handle_windows.h"
#include "platform/wide_windows.h"

// Swaps the process's standard output handle for a file's or a pipe's, and keeps the old one as a
// number in saved until Stop puts it back. A saved of -1 marks the swap as undone, which makes a
// repeated Stop harmless. The file's handle lives only in the standard output slot, while the
// pipe's two ends are members that last until the destructor.
TCapturedOutput::TCapturedOutput() : path(folder / "stdout") {
    std::fflush(stdout);
    // FILE_APPEND_DATA alone places each write at the file's end, and the share flags let the file
    // be opened for reading during the capture.
    HANDLE file = CreateFileW(WideFromString(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    saved = DescriptorOfHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    if (!SetStdHandle(STD_OUTPUT_HANDLE, file)) {
        CloseHandle(file);
        throw std::runtime_error("cannot redirect the standard output");
    }
}

void TCapturedOutput::Stop() {
    if (saved < 0) return;
    // Must be fetched before the old handle returns to the slot, or CloseHandle below would close
    // the original output.
    HANDLE file = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, HandleOfDescriptor(saved));
    CloseHandle(file);
    saved = -1;
}

TBlockedOutput::TBlockedOutput() {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 4096)) throw std::runtime_error("pipe failed");
    read = DescriptorOfHandle(readEnd);
    write = DescriptorOfHandle(writeEnd);
    // Filled without waiting, then made to wait again.
    DWORD mode = PIPE_NOWAIT;
    SetNamedPipeHandleState(writeEnd, &mode, nullptr, nullptr);
    const std::string filler(512, '.');
    DWORD written = 0;
    // In no-wait mode a full pipe can report success with 0 bytes written, so the count has to end
    // the loop too.
    while (WriteFile(writeEnd, filler.data(), static_cast<DWORD>(filler.size()), &written, nullptr) && written > 0) {
    }
    mode = PIPE_WAIT;
    SetNamedPipeHandleState(writeEnd, &mode, nullptr, nullptr);
    saved = DescriptorOfHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    if (!SetStdHandle(STD_OUTPUT_HANDLE, writeEnd)) throw std::runtime_error("cannot redirect the standard output");
}

TBlockedOutput::~TBlockedOutput() {
    Stop();
    CloseHandle(HandleOfDescriptor(read));
    CloseHandle(HandleOfDescriptor(write));
}

std::string TBlockedOutput::ReadUntil(const std::string& text) {
    std::string came;
    char buffer[65536];
    while (came.find(text) == std::string::npos) {
        DWORD count = 0;
        if (!ReadFile(HandleOfDescriptor(read), buffer, sizeof buffer, &count, nullptr) || count == 0) break;
        came.append(buffer, count);
    }
    return came;
}

// Leaves both pipe ends open, so ReadUntil can still fetch what was written earlier.
void TBlockedOutput::Stop() {
    if (saved < 0) return;
    SetStdHandle(STD_OUTPUT_HANDLE, HandleOfDescriptor(saved));
    saved = -1;
}
