// The end of the process: at-exit routines through quick_exit, so that no
// static destructor runs while a detached worker may still use what it owns.
#include "platform/process_end.h"

#include <cstdio>
#include <cstdlib>

void AtProcessEnd(void (*routine)()) {
    std::at_quick_exit(routine);
}

void EndProcess(int status) {
    // quick_exit leaves the C library's streams as they are.
    std::fflush(nullptr);
    std::quick_exit(status);
}
