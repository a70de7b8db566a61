// The folder lock on Windows: a named mutex in the session's namespace,
// "Local\" + a fixed prefix + a hash of the game folder's normalised path
// (absolute, "/" separators, lower-cased, since Windows paths ignore case),
// taken with WaitForSingleObject. When a holder ends without releasing it,
// the system marks the mutex abandoned and hands it to the next waiter.
#include "platform/folder_lock.h"

#include <cstdint>
#include <vector>

#include <windows.h>

#include "platform/wide_windows.h"

struct TFolderLock::THeld {
    explicit THeld(HANDLE mutex) : mutex(mutex) {}
    ~THeld() {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    THeld(const THeld&) = delete;
    THeld& operator=(const THeld&) = delete;

    HANDLE mutex;
};

namespace {

constexpr const wchar_t* NAME_PREFIX = L"Local\\ProjectTarnGameFolder-";
constexpr std::uint64_t FNV_OFFSET = 14695981039346656037ULL;
constexpr std::uint64_t FNV_PRIME = 1099511628211ULL;

// The same text for every spelling of one folder: made absolute with "." and
// ".." resolved, "/" separators, lower case.
std::wstring Normalised(const std::string& folder) {
    std::wstring path = WideFromString(folder);
    DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length != 0) {
        std::vector<wchar_t> full(length);
        DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
        if (written != 0 && written < length) path.assign(full.data(), written);
    }
    for (wchar_t& c : path) {
        if (c == L'\\') c = L'/';
    }
    if (!path.empty()) CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

// FNV-1a over the UTF-16 code units, as 16 hexadecimal digits.
std::wstring Hash(const std::wstring& text) {
    std::uint64_t hash = FNV_OFFSET;
    for (wchar_t c : text) {
        hash ^= static_cast<std::uint16_t>(c);
        hash *= FNV_PRIME;
    }
    std::wstring digits(16, L'0');
    for (int i = 15; i >= 0; --i, hash >>= 4) digits[static_cast<std::size_t>(i)] = L"0123456789abcdef"[hash & 15];
    return digits;
}

}  // namespace

TFolderLock::TFolderLock(const std::string& folder) {
    const std::wstring name = NAME_PREFIX + Hash(Normalised(folder));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) return;
    DWORD waited = WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return;
    }
    held = std::make_unique<THeld>(mutex);
}

TFolderLock::~TFolderLock() = default;
