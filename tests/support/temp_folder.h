// Test fixtures for the file system: a fresh folder that is removed again,
// and whole-file helpers for setting up and reading back a game folder.
#pragma once

#include <string>

class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return path; }
    // Path() + "/" + relative
    std::string operator/(const std::string& relative) const { return path + "/" + relative; }

private:
    std::string path;
};

// Writes the bytes to the file, making its folders.
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The whole file; throws std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool Exists(const std::string& path);
// Sets or clears the immutable attribute; false when the file system refuses
// it (always on Windows, which has none).
bool SetImmutable(const std::string& path, bool immutable);
