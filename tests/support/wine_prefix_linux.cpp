// The Wine prefix of a test program: prepared by the repository's script,
// ended with its server.
#include "tests/support/wine_prefix.h"

#include <cstdlib>
#include <stdexcept>

#include "tests/support/run_program.h"

namespace {

// Points this process's environment at a temporary folder and has the script fill it; programs
// started later inherit the variables and so share that prefix and its server.
constexpr const char* WINE = "/usr/bin/wine";

}  // namespace

TWinePrefix::TWinePrefix() {
    setenv("WINEPREFIX", folder.Path().c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    TProgramResult prepared =
        RunProgram({"/bin/bash", std::string(TARN_SOURCE_DIR) + "/scripts/prepare-wine-prefix.sh", folder.Path()});
    if (prepared.status != 0) throw std::runtime_error("cannot prepare a Wine prefix: " + prepared.error);
}

TWinePrefix::~TWinePrefix() {
    // -k ends the server of the current WINEPREFIX and -w waits until it is gone; the folder
    // member is removed only after this body.
    RunProgram({"/bin/sh", "-c", "wineserver -k; wineserver -w"});
}

std::vector<std::string> TWinePrefix::Command(const std::vector<std::string>& argv) {
    std::vector<std::string> command = {WINE};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}
