// Runs programs with their standard output and error captured: to their end,
// or in the background while a test watches the output and acts on it. On
// Windows the command line is built by the Windows quoting rules, so each
// argument arrives as given (as UTF-8 text).
//
// Programs of the machine that runs the tests (openssl, python3) are run
// with RunHostProgram and THostServer: on Linux as any other; under Wine, on
// the Linux side, by the host runner (tests/fixtures/host_runner.py, started
// by tests/fixtures/run_under_wine.sh), where paths on drive Z: arrive in
// their Unix form.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct TProgramResult {
    int status = -1;       // exit status as a shell sees it: 128 + signal when killed, the low 8 bits on Windows
    std::string output;    // standard output
    std::string error;     // standard error
};

// A program started with standard input from the null device.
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
    // the time ran out (the program is then killed). On Windows it reads until
    // the exit and then what waits, as processes that the program started
    // may hold the streams open with the handles they inherited.
    TProgramResult Finish(std::chrono::milliseconds timeout);
    const std::string& Output() const { return result.output; }

private:
    bool ReadSome(std::chrono::milliseconds timeout);
    // The process id and descriptors on Linux, the handles' values on Windows.
    int child = -1;
    int out = -1;
    int err = -1;
    TProgramResult result;
};

// An anonymous pipe that the test writes into, with its read end handed to a
// TPipeStream as a started process's pipe would be.
class TTestPipe {
public:
    TTestPipe();
    ~TTestPipe();
    TTestPipe(const TTestPipe&) = delete;
    TTestPipe& operator=(const TTestPipe&) = delete;

    // The read end's descriptor (Linux) or handle value (Windows); the taker closes it.
    int TakeReadEnd();
    // All of the bytes, or throws std::runtime_error.
    void Write(const std::string& bytes);
    void CloseWriteEnd();

private:
    int read = -1;
    int write = -1;
};

// Runs the program to its end (at most ten minutes).
TProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& folder = "");

// Runs a program of the machine that runs the tests to its end.
TProgramResult RunHostProgram(const std::vector<std::string>& argv);

// A server of the machine that runs the tests, started in the background. Its
// standard input stays open while it runs; it is killed when the object goes,
// and its input reaches its end when this process ends, however it ends.
class THostServer {
public:
    explicit THostServer(const std::vector<std::string>& argv);
    ~THostServer();
    THostServer(const THostServer&) = delete;
    THostServer& operator=(const THostServer&) = delete;

private:
    int server = -1;  // the process id on Linux, the host runner's number for it under Wine
    int input = -1;   // Linux: the write end of its standard input
};
