// The owner of one Windows handle, closed when the owner goes, and the
// handle's place in the int that the platform headers keep for an open file
// or pipe. Windows keeps the value of every kernel handle within 32 bits (so
// that 32-bit and 64-bit programs can share them), and -1 is the value of no
// handle, INVALID_HANDLE_VALUE.
#pragma once

#include <windows.h>

class THandle {
public:
    explicit THandle(HANDLE value = nullptr) : value(value) {}
    ~THandle() { Close(); }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;

    HANDLE Get() const { return value; }
    HANDLE* Out() { return &value; }
    bool Valid() const { return value != nullptr && value != INVALID_HANDLE_VALUE; }
    // Gives the handle up to the caller, who closes it from now on.
    HANDLE Release() {
        HANDLE given = value;
        value = nullptr;
        return given;
    }
    void Close() {
        if (Valid()) CloseHandle(value);
        value = nullptr;
    }

private:
    HANDLE value;
};

inline int DescriptorOfHandle(HANDLE handle) {
    return static_cast<int>(HandleToLong(handle));
}

inline HANDLE HandleOfDescriptor(int descriptor) {
    return LongToHandle(descriptor);
}
