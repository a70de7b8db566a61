// Runs programs with their standard output and error captured: to their end,
// or in the background while a test watches the output and acts on it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

struct TProgramResult {
    int status = -1;       // exit status as a shell sees it; 128 + signal when killed
    std::string output;    // standard output
    std::string error;     // standard error
};

// A program started with standard input from /dev/null.
class TRunningProgram {
public:
    // argv[0] is the program's path; folder, when given, its current directory.
    explicit TRunningProgram(const std::vector<std::string>& argv, const std::string& folder = "");
    ~TRunningProgram();  // kills the program if it still runs
    TRunningProgram(const TRunningProgram&) = delete;
    TRunningProgram& operator=(const TRunningProgram&) = delete;

    // Reads until the standard output holds the text; false when the time ran
    // out or the program closed its output first.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    // Reads both streams to their end and waits for the exit; status -1 when
    // the time ran out (the program is then killed).
    TProgramResult Finish(std::chrono::milliseconds timeout);
    const std::string& Output() const { return result.output; }

private:
    bool ReadSome(std::chrono::milliseconds timeout);
    pid_t child = -1;
    int out = -1;
    int err = -1;
    TProgramResult result;
};

// Runs the program to its end (at most ten minutes).
TProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& folder = "");
