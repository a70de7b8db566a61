// Environment variables by _putenv_s, which sets both the C library's copy
// and the process's own block that started programs inherit; the program's
// path from its module; handles and other processes from their handles.
#include "tests/support/environment.h"

#include <cstdlib>

#include <windows.h>

#include <psapi.h>

#include "platform/wide_windows.h"

const char* const NULL_DEVICE = "Z:/dev/null";
const char* const FULL_DEVICE = "Z:/dev/full";

TScopedVariable::TScopedVariable(const std::string& name, const std::string& value) : name(name) {
    _putenv_s(name.c_str(), value.c_str());
}

TScopedVariable::~TScopedVariable() {
    // An empty value removes the variable.
    _putenv_s(name.c_str(), "");
}

std::string ThisProgramPath() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    for (wchar_t& c : path) c = c == L'\\' ? L'/' : c;
    return StringFromWide(path);
}

int OpenHandleCount() {
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return static_cast<int>(count);
}

bool ProcessHasEnded(int id) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (!process) return true;
    bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

int OwnProcessGroup() {
    return -1;
}

bool MakeFifo([[maybe_unused]] const std::string& path) {
    return false;
}

std::int64_t PeakResidentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return static_cast<std::int64_t>(counters.PeakWorkingSetSize);
}
