// Environment variables by setenv; the program's path, its descriptors and
// other processes from /proc.
#include "tests/support/environment.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The queries ask the kernel afresh through /proc or a POSIX call, so an answer holds for the
// moment of the call.
const char* const NULL_DEVICE = "/dev/null";
const char* const FULL_DEVICE = "/dev/full";

TScopedVariable::TScopedVariable(const std::string& name, const std::string& value) : name(name) {
    setenv(name.c_str(), value.c_str(), 1);
}

TScopedVariable::~TScopedVariable() {
    unsetenv(name.c_str());
}

std::string ThisProgramPath() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

int OpenHandleCount() {
    int count = 0;
    // The iterator's own descriptor on the folder is listed too, equally in each call, so
    // differences between two counts stay exact.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

bool ProcessHasEnded(int id) {
    if (kill(id, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name may itself contain ')', so the last one counts: in "42 (a) b) Z 1" the
    // state letter stands two places after it.
    std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

int OwnProcessGroup() {
    return getpgrp();
}

bool MakeFifo(const std::string& path) {
    return mkfifo(path.c_str(), 0600) == 0;
}

std::int64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in units of 1024 bytes, so 2048 becomes 2097152.
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
}
