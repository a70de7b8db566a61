// Temporary folders for the tests under Wine: in the Unix temporary folder,
// reached as drive Z: (the Unix root), so that the test site and the other
// Linux programs of the tests reach the same files under the same path
// without the "Z:". Paths use "/" separators.
#include "tests/support/temp_folder.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <windows.h>

namespace fs = std::filesystem;

namespace {

std::string UnixTemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

}  // namespace

TTempFolder::TTempFolder() {
    static std::atomic<unsigned> made{0};
    for (int tries = 0; tries < 100 && path.empty(); ++tries) {
        std::string candidate = "Z:" + UnixTemporaryFolder() + "/tarn-test-" + std::to_string(GetCurrentProcessId()) +
                                "-" + std::to_string(GetTickCount64()) + "-" + std::to_string(made++);
        if (CreateDirectoryW(fs::path(candidate).c_str(), nullptr)) path = candidate;
    }
    if (path.empty()) throw std::runtime_error("cannot make a temporary folder");
}

TTempFolder::~TTempFolder() {
    std::error_code ignored;
    // A read-only file would refuse its removal.
    for (auto it = fs::recursive_directory_iterator(path, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    fs::remove_all(path, ignored);
}

bool SetImmutable([[maybe_unused]] const std::string& path, [[maybe_unused]] bool immutable) {
    // Windows has no immutable attribute.
    return false;
}
