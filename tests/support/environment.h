// The test process's own surroundings: its environment variables, the path of
// its program, and the devices that tests write to.
#pragma once

#include <cstdint>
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

// True in the Windows build's tests, for the cases that only one system has.
bool OnWindows();

// The full path of the running test program.
std::string ThisProgramPath();

// The number of descriptors (Linux) or handles (Windows) the process holds open.
int OpenHandleCount();

// True once the process of that id runs no more (gone, or a zombie that
// nobody has reaped yet).
bool ProcessHasEnded(int id);

// The test process's own process group; -1 on Windows, where a process group
// has no id of its own (it only routes console control events).
int OwnProcessGroup();

// The most memory the process has held at any moment, in bytes.
std::int64_t PeakResidentBytes();

// A named pipe (FIFO) at the path; false where the system makes none in a
// folder (Windows).
bool MakeFifo(const std::string& path);

// The null device and the full device (which takes no byte), as file paths:
// Linux's own, reached on drive Z: under Wine.
extern const char* const NULL_DEVICE;
extern const char* const FULL_DEVICE;
