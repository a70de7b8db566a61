// The unprivileged run of a piece of a test, in a forked child.
#include "tests/support/unprivileged.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Forks, gives up root in the child, and returns the body's value through the exit status, which
// carries only its low 8 bits.
int RunAsNobody(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) return CANNOT_DROP;
    if (child == 0) {
        const uid_t nobody = 65534;
        // Groups and gid go before setuid, which takes away the right to change them.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
            _exit(CANNOT_DROP);
        }
        // _exit keeps the child from running the parent's exit handlers or flushing its copied
        // stdio buffers.
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return CANNOT_DROP;
    return WEXITSTATUS(status);
}

int RunAsNobodyWithoutNewThreads(const std::function<int()>& body) {
    return RunAsNobody([&body] {
        const rlimit none = {0, 0};
        if (setrlimit(RLIMIT_NPROC, &none) != 0) return CANNOT_DROP;
        return body();
    });
}
