// File-system services on the system's wide (UTF-16) file functions. Paths
// are absolute with "/" separators, and a backslash is read as "/"; nothing
// here throws except the two whole-text-file operations.
#include "platform/files.h"

#include <vector>

#include <windows.h>

#include "platform/failure.h"
#include "platform/handle_windows.h"
#include "platform/text.h"
#include "platform/wide_windows.h"

namespace {

// WriteFile takes a 32-bit count, and less is always allowed.
constexpr std::int64_t LARGEST_WRITE = 0x40000000;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

std::wstring Wide(const std::string& path) {
    return WideFromString(path);
}

bool ReadAttributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

// Writes as much of the range as the file accepts; stops at the first call
// that makes no progress.
std::int64_t WriteAll(HANDLE file, const char* data, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
        std::int64_t piece = count - done < LARGEST_WRITE ? count - done : LARGEST_WRITE;
        DWORD written = 0;
        if (!WriteFile(file, data + done, static_cast<DWORD>(piece), &written, nullptr) || written == 0) break;
        done += written;
    }
    return done;
}

// Creates the file or empties it in place.
HANDLE OpenForWriting(const std::string& path) {
    return CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string CurrentDirectory() {
    DWORD room = GetCurrentDirectoryW(0, nullptr);
    if (room == 0) return "";
    std::wstring buffer(room, L'\0');
    DWORD length = GetCurrentDirectoryW(room, buffer.data());
    if (length == 0 || length >= room) return "";
    buffer.resize(length);
    return StringFromWide(buffer);
}

// The length of the root that starts an absolute path: a drive ("C:/") or a
// share ("//server/share/"); 0 for any other path.
std::size_t RootLength(const std::string& path) {
    if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return 3;
    if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return 0;
    std::size_t server = path.find_first_of("/\\", 2);
    std::size_t share = server == std::string::npos ? server : path.find_first_of("/\\", server + 1);
    return share == std::string::npos ? path.size() : share + 1;
}

bool NothingStandsAt(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The file's length from its two 32-bit halves.
std::int64_t LengthOf(const WIN32_FILE_ATTRIBUTE_DATA& data) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

}  // namespace

const char* const PATH_SEPARATORS = "/\\";

std::string AbsolutePath(const std::string& path, std::size_t& rootLength) {
    std::string full = path;
    if (RootLength(full) == 0) {
        std::string current = CurrentDirectory();
        std::size_t currentRoot = RootLength(current);
        if (currentRoot == 0) return "";
        bool onDrive = !full.empty() && IsSeparator(full[0]);
        full = (onDrive ? current.substr(0, currentRoot) : current + "/") + full;
    }
    rootLength = RootLength(full);
    return full;
}

bool EnsureFolder(const std::string& path) {
    if (PathKind(path) == 2) return true;
    if (CreateDirectoryW(Wide(path).c_str(), nullptr)) return true;
    // Someone else may have made it meanwhile.
    return GetLastError() == ERROR_ALREADY_EXISTS && PathKind(path) == 2;
}

std::int64_t FileLength(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!ReadAttributes(path, data)) return -1;
    return LengthOf(data);
}

TPathFacts PathFacts(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!ReadAttributes(path, data)) return {};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {2, -1};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return {};
    return {1, LengthOf(data)};
}

std::string FolderOf(const std::string& path) {
    std::size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return "";
    // A root keeps its "/": a lone "/" or a drive's root such as C:/.
    bool root = separator == 0 || (separator == 2 && path[1] == ':');
    return path.substr(0, root ? separator + 1 : separator);
}

bool RemoveFile(const std::string& path) {
    const std::wstring wide = Wide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    bool readOnlyFile = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                        (attributes & FILE_ATTRIBUTE_READONLY);
    if (readOnlyFile) {
        DWORD cleared = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        // No attribute at all is written as the normal one.
        SetFileAttributesW(wide.c_str(), cleared == 0 ? FILE_ATTRIBUTE_NORMAL : cleared);
    }
    DeleteFileW(wide.c_str());
    return NothingStandsAt(wide);
}

bool RenamePath(const std::string& oldPath, const std::string& newPath) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails whenever anything stands at the new path.
    return MoveFileExW(Wide(oldPath).c_str(), Wide(newPath).c_str(), 0) != 0;
}

TFileStream::~TFileStream() {
    Close();
}

std::int64_t TFileStream::Write(const void* data, std::int64_t count) {
    if (descriptor < 0 || count <= 0) return 0;
    return WriteAll(HandleOfDescriptor(descriptor), static_cast<const char*>(data), count);
}

void TFileStream::Close() {
    if (descriptor < 0) return;
    CloseHandle(HandleOfDescriptor(descriptor));
    descriptor = -1;
}

std::unique_ptr<TFileStream> OpenWriteStream(const std::string& path) {
    HANDLE file = OpenForWriting(path);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<TFileStream>(DescriptorOfHandle(file));
}

void CloseFileStream(TFileStream& stream) {
    stream.Close();
}

std::string ReadTextFile(const std::string& path, [[maybe_unused]] bool utf8) {
    THandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) throw TFailure("Error reading from stream");
    std::string bytes;
    char buffer[65536];
    while (true) {
        DWORD count = 0;
        if (!ReadFile(file.Get(), buffer, sizeof buffer, &count, nullptr)) throw TFailure("Error reading from stream");
        if (count == 0) break;
        bytes.append(buffer, count);
    }
    return StringFromUtf8(bytes);
}

void WriteTextFile(const std::string& text, const std::string& path, [[maybe_unused]] bool utf8) {
    THandle file(OpenForWriting(path));
    if (!file.Valid()) throw TFailure("Error writing to stream");
    auto count = static_cast<std::int64_t>(text.size());
    std::int64_t written = WriteAll(file.Get(), text.data(), count);
    file.Close();
    if (written != count) throw TFailure("Error writing to stream");
}

void AddRunPermission([[maybe_unused]] const std::string& path) {
    // Any file can be started as a program on Windows: there is nothing to give.
}
