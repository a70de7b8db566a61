// The process service on Linux: a command line split by the Windows rules
// (process.cpp) and started with posix_spawn (which reports a failed exec and never retries
// through a shell) in a new process group, with three close-on-exec pipes.
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>


extern char** environ;

namespace {

// Processes started and not yet seen ended; their ids are still theirs to kill.
std::mutex& ListLock() {
    static auto* lock = new std::mutex();
    return *lock;
}

std::vector<pid_t>& Running() {
    static auto* running = new std::vector<pid_t>();
    return *running;
}

void Forget(pid_t id) {
    std::vector<pid_t>& running = Running();
    std::erase(running, id);
}

// Both ends are close-on-exec, so no other child started meanwhile inherits
// them; the child gets its own end through a dup2, which clears the flag.
struct TPipe {
    int read = -1;
    int write = -1;
    bool Open() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return false;
        read = ends[0];
        write = ends[1];
        return true;
    }
    void Close() {
        if (read >= 0) close(read);
        if (write >= 0) close(write);
        read = write = -1;
    }
};

std::vector<char*> ArgumentVector(std::vector<std::string>& arguments) {
    std::vector<char*> vector;
    for (std::string& argument : arguments) vector.push_back(argument.data());
    vector.push_back(nullptr);
    return vector;
}

// Starts the program with the pipes as its standard streams, in a process
// group of its own; the launcher's own disposition of SIGPIPE is not the game's.
pid_t Spawn(std::vector<std::string>& arguments, const TPipe& input, const TPipe& output, const TPipe& error) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, input.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error.write, STDERR_FILENO);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv = ArgumentVector(arguments);
    pid_t id = -1;
    int failed = posix_spawn(&id, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? id : -1;
}

}  // namespace

TPipeStream::~TPipeStream() {
    if (descriptor >= 0) close(descriptor);
}

std::int64_t TPipeStream::ReadAvail() const {
    int waiting = 0;
    if (descriptor < 0 || ioctl(descriptor, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
    return waiting;
}

std::string TPipeStream::ReadPipe() const {
    std::string bytes(static_cast<std::size_t>(ReadAvail()), '\0');
    if (bytes.empty()) return bytes;
    ssize_t count;
    do {
        count = read(descriptor, bytes.data(), bytes.size());
    } while (count < 0 && errno == EINTR);
    bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return bytes;
}

TProcess::~TProcess() = default;

std::shared_ptr<TProcess> TProcess::Create(const std::string& commandLine, [[maybe_unused]] int flags) {
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    if (arguments.empty() || arguments[0].empty()) return nullptr;
    TPipe output, input, error;
    if (!output.Open() || !input.Open() || !error.Open()) {
        output.Close();
        input.Close();
        error.Close();
        return nullptr;
    }
    std::shared_ptr<TProcess> process(new TProcess());
    process->id = Spawn(arguments, input, output, error);
    close(output.write);
    close(input.read);
    close(error.write);
    process->pipe = std::make_unique<TPipeStream>(output.read);
    process->in = std::make_unique<TPipeStream>(input.write);
    process->err = std::make_unique<TPipeStream>(error.read);
    if (process->id < 0) return nullptr;
    std::lock_guard<std::mutex> guard(ListLock());
    Running().push_back(process->id);
    return process;
}

int TProcess::Status() {
    if (ended) return 0;
    std::lock_guard<std::mutex> guard(ListLock());
    pid_t seen;
    do {
        seen = waitpid(id, nullptr, WNOHANG);
    } while (seen < 0 && errno == EINTR);
    if (seen == 0) return 1;
    // Reaped now, or (ECHILD) by someone else: either way it has ended, and
    // its id may soon belong to another process.
    ended = true;
    Forget(id);
    return 0;
}

void TProcess::TerminateAll() {
    std::lock_guard<std::mutex> guard(ListLock());
    for (pid_t id : Running()) {
        // Only a process that still runs: an ended one keeps its group's
        // other members alive, as the game left them.
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(id), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0) {
            killpg(id, SIGKILL);
        }
    }
}
