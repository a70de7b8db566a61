// Windows gives a process no way to drop to another user by itself.
#include "tests/support/unprivileged.h"

int RunAsNobody([[maybe_unused]] const std::function<int()>& body) {
    return CANNOT_DROP;
}

int RunAsNobodyWithoutNewThreads([[maybe_unused]] const std::function<int()>& body) {
    return CANNOT_DROP;
}
