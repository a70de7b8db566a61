// Started programs with their three pipes. The command line is one text in the
// form of the documented Windows command-line rules: on Windows it goes to
// CreateProcessW as it is and the started program splits it; on Linux it is
// split here by the same rules into argv. Either way the program is started
// directly (never through a shell) in a new process group, with the
// launcher's current directory and environment. Every started process still
// running when the launcher ends is killed by TerminateAll.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The launcher's end of one pipe to a started process.
class TPipeStream {
public:
    // The pipe's descriptor on Linux, its handle's value on Windows; -1 for none.
    explicit TPipeStream(int descriptor) : descriptor(descriptor) {}
    ~TPipeStream();
    TPipeStream(const TPipeStream&) = delete;
    TPipeStream& operator=(const TPipeStream&) = delete;

    // The number of bytes waiting, without waiting for more; 0 when none wait
    // and when the pipe is broken or cannot be asked.
    std::int64_t ReadAvail() const;
    // Exactly the bytes waiting at this moment, read in one read.
    std::string ReadPipe() const;

private:
    int descriptor;
};

class TProcess {
public:
    ~TProcess();
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    // Starts the command line; no process (nullptr) when the program cannot
    // be started (missing, or not something the system can run). The launcher
    // gives flags 0, the only kind of start there is.
    static std::shared_ptr<TProcess> Create(const std::string& commandLine, int flags);

    // 1 while the process runs, 0 once it has ended (whatever its status);
    // the first 0 reaps it (releases its handle on Windows).
    int Status();

    // Kills every started process that still runs (on Linux with its process
    // group); the at-exit routine.
    static void TerminateAll();

    std::unique_ptr<TPipeStream> pipe;  // the process's standard output
    std::unique_ptr<TPipeStream> err;   // the process's standard error
    std::unique_ptr<TPipeStream> in;    // the write end of its standard input

private:
    TProcess() = default;
    int id = -1;
    int handle = -1;  // Windows: the process handle's value, kept until its end is seen
    bool ended = false;
};

// Splits a command line into arguments by the Windows rules: blanks and tabs
// separate, double quotes group and are removed, 2n backslashes before a quote
// give n backslashes and a grouping quote, 2n+1 give n and a literal quote,
// other backslashes are literal, and "" inside a group gives a literal quote.
// The first argument, the program, only groups: its backslashes are all literal.
// The exact inverse of QuotedArgument.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

void SleepMillis(int milliseconds);

// Registers TerminateAll as an at-exit routine; the start-up calls it first.
void ProcessServiceInit();
