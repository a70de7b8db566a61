// Environment variables by setenv, the program's path from /proc/self/exe.
#include "tests/support/environment.h"

#include <cstdlib>
#include <filesystem>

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
