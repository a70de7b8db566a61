// The folder lock on Linux: flock(LOCK_EX) on a close-on-exec descriptor of
// the game folder's parent. The kernel drops the lock when the last
// descriptor of it closes, which the end of the process does in every case.
#include "platform/folder_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/files.h"

struct TFolderLock::THeld {
    explicit THeld(int descriptor) : descriptor(descriptor) {}
    ~THeld() { close(descriptor); }
    THeld(const THeld&) = delete;
    THeld& operator=(const THeld&) = delete;

    int descriptor;
};

namespace {

// Waits for the lock; false when the descriptor cannot take one.
bool LockExclusive(int descriptor) {
    while (flock(descriptor, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

TFolderLock::TFolderLock(const std::string& folder) {
    // The parent is locked, not the game folder: it exists from the start and
    // is the same for every launcher of the game folder (the game folder lies
    // in the launcher's own folder), while the game folder itself may not exist
    // before the first install, and making it here would leave an empty folder
    // behind an attempt whose first download fails.
    int descriptor = open(FolderOf(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    auto owner = std::make_unique<THeld>(descriptor);
    if (LockExclusive(descriptor)) held = std::move(owner);
}

TFolderLock::~TFolderLock() = default;
