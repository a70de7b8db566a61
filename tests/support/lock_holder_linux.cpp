// The lock-holding child on fork: it reports over one pipe that it holds the
// lock, and waits on another for this process to go.
#include "tests/support/lock_holder.h"

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/folder_lock.h"

namespace {

// How long the child may wait for the lock before the holder gives up.
constexpr int REPORT_MILLIS = 30000;

[[noreturn]] void HoldUntilParentGoes(const std::string& folder, int report, int keepAlive) {
    TFolderLock lock(folder);
    const char held = lock.Held() ? 'y' : 'n';
    if (write(report, &held, 1) != 1) _exit(1);
    // Nothing is ever written: the read ends when this process's end of the pipe closes.
    char ignored;
    while (read(keepAlive, &ignored, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
}

}  // namespace

TLockHolder::TLockHolder(const std::string& folder) {
    int report[2], alive[2];
    if (pipe2(report, O_CLOEXEC) != 0 || pipe2(alive, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        close(report[0]);
        close(alive[1]);
        HoldUntilParentGoes(folder, report[1], alive[0]);
    }
    close(report[1]);
    close(alive[0]);
    keepAlive = alive[1];
    char held = 0;
    pollfd reported = {report[0], POLLIN, 0};
    const ssize_t count = poll(&reported, 1, REPORT_MILLIS) == 1 ? read(report[0], &held, 1) : 0;
    close(report[0]);
    if (count != 1 || held != 'y') {
        Kill();
        close(keepAlive);
        throw std::runtime_error("the child could not take the folder lock in time");
    }
}

TLockHolder::~TLockHolder() {
    Kill();
    if (keepAlive >= 0) close(keepAlive);
}

void TLockHolder::Kill() {
    if (child <= 0) return;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    child = -1;
}
