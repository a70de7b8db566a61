// The test process's own surroundings: its environment variables, the path of
// its program, and the devices that tests write to.
#pragma once

#include <string>

// Sets an environment variable for the object's lifetime; programs started
// meanwhile inherit it. The variable is removed again at the end.
class TScopedVariable {
public:
    TScopedVariable(const std::string& name, const std::string& value);
    ~TScopedVariable();
    TScopedVariable(const TScopedVariable&) = delete;
    TScopedVariable& operator=(const TScopedVariable&) = delete;

private:
    std::string name;
};

// The full path of the running test program.
std::string ThisProgramPath();

// The null device and the full device (which takes no byte), as file paths:
// Linux's own, reached on drive Z: under Wine.
extern const char* const NULL_DEVICE;
extern const char* const FULL_DEVICE;
