// A pinned file by the immutable attribute, which even root cannot pass.
#include "tests/support/pinned_file.h"

#include "tests/support/run_program.h"

TPinnedFile::TPinnedFile(const std::string& path) : path(path) {
    if (!SetImmutable(path, true)) why = "the file system of " + path + " refuses the immutable attribute";
}

TPinnedFile::~TPinnedFile() {
    if (Pinned()) SetImmutable(path, false);
}
