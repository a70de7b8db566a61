// The program folder (from /proc/self/exe) and the argument list.
#include "platform/program_folder.h"

#include <climits>

#include <unistd.h>

namespace {

std::string& Folder() {
    static auto* folder = new std::string();
    return *folder;
}

std::vector<std::string>& Arguments() {
    static auto* arguments = new std::vector<std::string>();
    return *arguments;
}

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// The text before the last "/"; a program at the root keeps "/" as its folder.
std::string FolderOfExecutable(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void InitProgram(int argc, char** argv) {
    Folder() = FolderOfExecutable(ExecutablePath());
    // The folder of the running program exists, so this cannot fail in practice.
    if (!Folder().empty()) {
        [[maybe_unused]] int changed = chdir(Folder().c_str());
    }
    Arguments().assign(argv, argv + argc);
}

const std::string& ProgramFolder() {
    return Folder();
}

const std::vector<std::string>& ProgramArguments() {
    return Arguments();
}
