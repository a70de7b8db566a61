// Programs run to their end or watched in the background, on fork and exec;
// the programs of the machine that runs the tests are just as any other.
#include "tests/support/run_program.h"

#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Starts children by fork and exec and talks to them over pipes. The constructor leaves the read
// ends in `out` and `err`; ReadSome moves what arrives into `result` and sets a descriptor to -1
// at its end; Finish repeats that until both are closed, then collects the exit status. A positive
// `child` means not yet reaped, which the destructor relies on to kill and reap it.
TRunningProgram::TRunningProgram(const std::vector<std::string>& argv, const std::string& folder) {
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        int input = open("/dev/null", O_RDONLY);
        dup2(input, 0);
        // The copies made by dup2 lose close-on-exec, so 1 and 2 survive execv while the original
        // pipe ends close.
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // A program that cannot be started shows as status 127, not as an exception. _exit also
        // keeps the child from flushing stdio buffers copied from the test.
        _exit(127);
    }
    // While this process held a write end, the reads would not reach their end.
    close(outPipe[1]);
    close(errPipe[1]);
    out = outPipe[0];
    err = errPipe[0];
}

TRunningProgram::~TRunningProgram() {
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    if (out >= 0) close(out);
    if (err >= 0) close(err);
}

// Waits up to the timeout for either stream; false once both are closed.
bool TRunningProgram::ReadSome(milliseconds timeout) {
    // poll skips negative descriptors, so a stream already closed can keep its place here.
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    if (out < 0 && err < 0) return false;
    // A timeout or an interrupted poll also gives true; the callers check their own deadline.
    if (poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return true;
    int* descriptors[2] = {&out, &err};
    std::string* into[2] = {&result.output, &result.error};
    for (int i = 0; i < 2; ++i) {
        // A hang-up must lead to a read too: it fetches what is left, and a later read of 0 closes
        // the stream.
        if (*descriptors[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[65536];
        ssize_t count = read(*descriptors[i], buffer, sizeof buffer);
        if (count > 0) {
            into[i]->append(buffer, static_cast<std::size_t>(count));
        } else {
            close(*descriptors[i]);
            *descriptors[i] = -1;
        }
    }
    return true;
}

TProgramResult TRunningProgram::Finish(milliseconds timeout) {
    auto deadline = steady_clock::now() + timeout;
    // Both streams are drained together, as a program blocked on a full pipe would not exit.
    while (out >= 0 || err >= 0) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) break;
        ReadSome(left);
    }
    int status = 0;
    while (steady_clock::now() < deadline) {
        // A program may close its streams and run on, so the wait polls every 10 ms to keep the
        // deadline.
        pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            child = -1;
            // Killed by SIGKILL (9), for example, gives 137.
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return result;
        }
        usleep(10000);
    }
    result.status = -1;
    return result;
}

TProgramResult RunHostProgram(const std::vector<std::string>& argv) {
    return RunProgram(argv);
}

THostServer::THostServer(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    server = fork();
    if (server < 0) throw std::runtime_error("fork failed");
    if (server == 0) {
        // The server's input ends when this process closes the pipe, however it ends.
        dup2(pipeEnds[0], 0);
        // Unlike execv above, this looks a bare name up in PATH.
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipeEnds[0]);
    input = pipeEnds[1];
}

THostServer::~THostServer() {
    if (input >= 0) close(input);
    if (server > 0) {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
}

TTestPipe::TTestPipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read = ends[0];
    write = ends[1];
}

TTestPipe::~TTestPipe() {
    if (read >= 0) close(read);
    CloseWriteEnd();
}

void TTestPipe::Write(const std::string& bytes) {
    // The :: is needed because the member `write` hides the system call.
    if (::write(write, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot write into the pipe");
    }
}

void TTestPipe::CloseWriteEnd() {
    if (write >= 0) close(write);
    // Makes a second call harmless, as when the destructor follows an explicit close.
    write = -1;
}
