// File-system services of the launcher. Every path handed in is absolute and
// uses "/" as separator; on Windows a backslash is read as "/" (on Linux it
// is an ordinary character of a name). None of these throws except
// ReadTextFile and WriteTextFile, whose failures carry the stream texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// 0 when nothing stands there or it cannot be examined (or is of any other
// kind), 1 for a regular file, 2 for a folder. Symbolic links are followed.
int PathKind(const std::string& path);

// The file's length in bytes; -1 when it cannot be obtained.
std::int64_t FileLength(const std::string& path);

// What one look at the path tells: its kind, exactly as PathKind gives it,
// and for a regular file its length, exactly as FileLength gives it (-1 for
// every other kind).
struct TPathFacts {
    int kind = 0;
    std::int64_t length = -1;
};
TPathFacts PathFacts(const std::string& path);

// The text before the last "/"; empty when there is none; the "/" stays when
// that text is a root: "/" for a file at the root, C:/ for one at a drive's root.
std::string FolderOf(const std::string& path);

// Makes the path absolute against the current directory, resolves "." and
// ".." and drops empty pieces, then walks its components from the root,
// creating the missing ones. False at the first component that exists but is
// no folder or cannot be created (those made before it stay).
bool MakeFolder(const std::string& path, bool recursive);

// Makes the file writable (clears its read-only attribute on Windows) and
// deletes it; true when afterwards neither a file nor a folder stands at the
// path (also when nothing stood there), false for a file in use or a folder.
bool RemoveFile(const std::string& path);

// Moves the file; never replaces: false when anything stands at the new path.
bool RenamePath(const std::string& oldPath, const std::string& newPath);

// A file opened for writing raw bytes from position 0.
class TFileStream {
public:
    // The open file's descriptor on Linux, its handle's value on Windows; -1 for none.
    explicit TFileStream(int descriptor) : descriptor(descriptor) {}
    ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // Writes the bytes and gives the count that the file accepted.
    std::int64_t Write(const void* data, std::int64_t count);
    // Flushes and closes; reports nothing. A second call does nothing.
    void Close();

private:
    int descriptor;
};

// Creates or empties the file; no stream (nullptr) when it cannot be opened.
std::unique_ptr<TFileStream> OpenWriteStream(const std::string& path);
void CloseFileStream(TFileStream& stream);

// The whole file decoded by StringFromUtf8; throws TFailure("Error reading
// from stream") when the file cannot be opened for reading.
std::string ReadTextFile(const std::string& path, bool utf8);

// Writes the text as UTF-8 without a byte-order mark, creating or emptying the
// file in place, closing it in every case; throws TFailure("Error writing to
// stream") when it cannot be opened or a write makes no progress.
void WriteTextFile(const std::string& text, const std::string& path, bool utf8);

// Gives the file execute permission wherever it has read permission (Linux);
// does nothing on Windows, where any file can be started.
void AddRunPermission(const std::string& path);

// The system's parts of MakeFolder, one body per system.
// The characters that end a piece of a path: "/" on Linux, "/" and "\" on Windows.
extern const char* const PATH_SEPARATORS;
// The path made absolute against the current directory, and in `rootLength`
// the length of its root: "/" on Linux; on Windows a drive's root (C:/) or a
// share (//server/share/), a path that starts with one "/" lying on the
// current directory's drive. Empty when a relative path meets a current
// directory that cannot be named.
std::string AbsolutePath(const std::string& path, std::size_t& rootLength);
// Makes the one folder where none stands; true when a folder stands at the
// path afterwards (also one that someone else made meanwhile).
bool EnsureFolder(const std::string& path);
