// The parts of the program's start-up that are the same on every platform:
// the folder and the argument list, built once and kept for good.
#include "platform/program_folder.h"

namespace {

// Never destroyed, so a worker still running at process end can read them.
std::string& Folder() {
    static auto* folder = new std::string();
    return *folder;
}

std::vector<std::string>& Arguments() {
    static auto* arguments = new std::vector<std::string>();
    return *arguments;
}

}  // namespace

void InitProgram(int argc, char** argv) {
    Folder() = ExecutableFolder();
    // The folder of the running program exists, so this cannot fail in practice.
    if (!Folder().empty()) MakeCurrentFolder(Folder());
    Arguments() = CommandLineArguments(argc, argv);
}

const std::string& ProgramFolder() {
    return Folder();
}

const std::vector<std::string>& ProgramArguments() {
    return Arguments();
}
