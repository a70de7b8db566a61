// The program's folder from /proc/self/exe, and argv as its arguments.
#include "platform/program_folder.h"

#include <climits>

#include <unistd.h>

namespace {

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

// The text before the last "/"; a program at the root keeps "/" as its folder.
std::string ExecutableFolder() {
    const std::string path = ExecutablePath();
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void MakeCurrentFolder(const std::string& folder) {
    [[maybe_unused]] int changed = chdir(folder.c_str());
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}
