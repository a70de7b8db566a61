// An exclusive lock on a game folder across processes: while one TFolderLock
// holds a folder, another one for the same folder, in this process or another,
// waits in its constructor. The lock adds no file to the folder and goes with
// its process however that ends, so a killed launcher never leaves it behind.
#pragma once

#include <memory>
#include <string>

class TFolderLock {
public:
    // Waits, without a time-out, until the lock for the folder is this
    // object's. Never fails: where the system cannot make the lock, the
    // object holds nothing and the caller goes on without it.
    explicit TFolderLock(const std::string& folder);
    // Releases the lock; the thread that took it must be the one that lets it go.
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    // False when the system could not make the lock.
    bool Held() const { return held != nullptr; }

private:
    struct THeld;
    std::unique_ptr<THeld> held;
};
