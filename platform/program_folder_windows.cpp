// The program's folder from the module's own path, and its arguments from the
// wide command line (split by the same rules as a game's command line), both
// as UTF-8.
#include "platform/program_folder.h"

#include <algorithm>
#include <cwchar>

#include <windows.h>

#include "platform/process.h"
#include "platform/wide_windows.h"

namespace {

// The longest path the wide file functions accept.
constexpr DWORD LONGEST_PATH = 32768;

// The executable's full path with "/" separators; room grows until it fits.
std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return "";
        if (length < path.size() || path.size() >= LONGEST_PATH) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return StringFromWide(path);
}

}  // namespace

// The text before the last "/", which stays after a drive (C:/); empty when
// no "/" follows the first character.
std::string ExecutableFolder() {
    const std::string path = ExecutablePath();
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "";
    return path[slash - 1] == ':' ? path.substr(0, slash + 1) : path.substr(0, slash);
}

void MakeCurrentFolder(const std::string& folder) {
    SetCurrentDirectoryW(WideFromString(folder).c_str());
}

// The narrow argv went through the 8-bit code page and lost what it cannot hold.
std::vector<std::string> CommandLineArguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    const wchar_t* line = GetCommandLineW();
    return SplitCommandLine(StringFromWide(line, std::wcslen(line)));
}
