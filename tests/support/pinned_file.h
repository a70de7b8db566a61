// A file that can be neither removed nor replaced while the object lives: on
// Linux by the immutable attribute, on Windows held open by another process
// that shares neither writing nor deleting. Where this cannot be made so,
// Pinned() is false and Why() says why, for the test's skip message.
#pragma once

#include <memory>
#include <string>

#include "tests/support/temp_folder.h"

class TRunningProgram;

class TPinnedFile {
public:
    explicit TPinnedFile(const std::string& path);
    ~TPinnedFile();
    TPinnedFile(const TPinnedFile&) = delete;
    TPinnedFile& operator=(const TPinnedFile&) = delete;

    bool Pinned() const { return why.empty(); }
    const std::string& Why() const { return why; }

private:
    std::string path;
    std::string why;
    std::unique_ptr<TTempFolder> folder;
    std::unique_ptr<TRunningProgram> holder;
};
