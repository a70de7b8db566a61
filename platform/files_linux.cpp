// File-system services on POSIX calls. Paths are absolute with "/" separators;
// nothing here throws except the two whole-text-file operations.
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/failure.h"
#include "platform/text.h"

namespace {

// One write(2) call takes at most this much on Linux, and less is always allowed.
constexpr std::int64_t LARGEST_WRITE = 0x40000000;

// Writes as much of the range as the descriptor accepts; stops at the first
// call that makes no progress.
std::int64_t WriteAll(int descriptor, const char* data, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
        std::int64_t piece = count - done < LARGEST_WRITE ? count - done : LARGEST_WRITE;
        ssize_t written = write(descriptor, data + done, static_cast<std::size_t>(piece));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += written;
    }
    return done;
}

int OpenForWriting(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

void CloseDescriptor(int descriptor) {
    // A close interrupted by a signal has still released the descriptor on Linux.
    close(descriptor);
}

}  // namespace

const char* const PATH_SEPARATORS = "/";

std::string AbsolutePath(const std::string& path, std::size_t& rootLength) {
    rootLength = 1;
    if (!path.empty() && path[0] == '/') return path;
    std::vector<char> current(4096);
    while (!getcwd(current.data(), current.size())) {
        if (errno != ERANGE) return "";
        current.resize(current.size() * 2);
    }
    return std::string(current.data()) + "/" + path;
}

bool EnsureFolder(const std::string& path) {
    if (PathKind(path) == 2) return true;
    if (mkdir(path.c_str(), 0777) == 0) return true;
    // Someone else may have made it meanwhile.
    return errno == EEXIST && PathKind(path) == 2;
}

std::int64_t FileLength(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return -1;
    return static_cast<std::int64_t>(status.st_size);
}

TPathFacts PathFacts(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return {};
    if (S_ISREG(status.st_mode)) return {1, static_cast<std::int64_t>(status.st_size)};
    if (S_ISDIR(status.st_mode)) return {2, -1};
    return {};
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool RemoveFile(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        // The owner's write permission stands for the writable state a removal needs.
        chmod(path.c_str(), (status.st_mode & 07777) | S_IWUSR);
    }
    unlink(path.c_str());
    if (lstat(path.c_str(), &status) == 0) return false;
    return errno == ENOENT || errno == ENOTDIR;
}

namespace {

// The errors of renameat2 that say the file system or kernel lacks RENAME_NOREPLACE.
bool NoReplaceRefused(int error) {
    return error == EINVAL || error == ENOSYS;
}

// The errors of link that say the file system makes no hard links.
bool LinksRefused(int error) {
    // EPERM on FAT and exFAT; ENOTSUP is the same number as EOPNOTSUPP here.
    return error == EPERM || error == EOPNOTSUPP;
}

// Finishes a move made by a hard link: the old name goes, or the new one does
// again, so that the file keeps exactly one name.
bool DropOldName(const std::string& oldPath, const std::string& newPath) {
    if (unlink(oldPath.c_str()) == 0) return true;
    unlink(newPath.c_str());
    return false;
}

// True when nothing at all stands at the path, not even a dangling link.
bool NothingAt(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

}  // namespace

bool RenamePath(const std::string& oldPath, const std::string& newPath) {
    if (renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (!NoReplaceRefused(errno)) return false;
    // The file system cannot refuse a replacement itself; a hard link cannot replace either.
    if (link(oldPath.c_str(), newPath.c_str()) == 0) return DropOldName(oldPath, newPath);
    if (!LinksRefused(errno)) return false;
    // Neither form exists here (FAT and exFAT volumes, some network and FUSE
    // mounts): a plain rename, only once nothing is seen at the new path.
    return NothingAt(newPath) && rename(oldPath.c_str(), newPath.c_str()) == 0;
}

TFileStream::~TFileStream() {
    Close();
}

std::int64_t TFileStream::Write(const void* data, std::int64_t count) {
    if (descriptor < 0 || count <= 0) return 0;
    return WriteAll(descriptor, static_cast<const char*>(data), count);
}

void TFileStream::Close() {
    if (descriptor < 0) return;
    CloseDescriptor(descriptor);
    descriptor = -1;
}

std::unique_ptr<TFileStream> OpenWriteStream(const std::string& path) {
    int descriptor = OpenForWriting(path);
    if (descriptor < 0) return nullptr;
    return std::make_unique<TFileStream>(descriptor);
}

void CloseFileStream(TFileStream& stream) {
    stream.Close();
}

std::string ReadTextFile(const std::string& path, [[maybe_unused]] bool utf8) {
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw TFailure("Error reading from stream");
    std::string bytes;
    char buffer[65536];
    while (true) {
        ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            CloseDescriptor(descriptor);
            throw TFailure("Error reading from stream");
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    CloseDescriptor(descriptor);
    return StringFromUtf8(bytes);
}

void WriteTextFile(const std::string& text, const std::string& path, [[maybe_unused]] bool utf8) {
    int descriptor = OpenForWriting(path);
    if (descriptor < 0) throw TFailure("Error writing to stream");
    auto count = static_cast<std::int64_t>(text.size());
    std::int64_t written = WriteAll(descriptor, text.data(), count);
    CloseDescriptor(descriptor);
    if (written != count) throw TFailure("Error writing to stream");
}

void AddRunPermission(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return;
    mode_t mode = status.st_mode & 07777;
    // Each read bit (r--r--r--) shifted onto its execute bit (--x--x--x).
    chmod(path.c_str(), mode | ((mode & 0444) >> 2));
}
