// The end of the process: the at-exit routines, then TerminateProcess on the
// process itself instead of the C library's exit. It ends every other thread
// and no library hears of the end, so a detached worker that still runs never
// sees what it uses torn down. (ExitProcess would also tell the libraries;
// under Wine, with the worker waiting in a socket receive, it ended the
// process by a kill that lost the exit status.)
#include "platform/process_end.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include <windows.h>

namespace {

std::mutex& RoutinesLock() {
    static auto* lock = new std::mutex();
    return *lock;
}

std::vector<void (*)()>& Routines() {
    static auto* routines = new std::vector<void (*)()>();
    return *routines;
}

}  // namespace

void AtProcessEnd(void (*routine)()) {
    std::lock_guard<std::mutex> guard(RoutinesLock());
    Routines().push_back(routine);
}

void EndProcess(int status) {
    std::fflush(nullptr);
    std::vector<void (*)()> routines;
    {
        std::lock_guard<std::mutex> guard(RoutinesLock());
        routines = Routines();
    }
    // The last registered runs first, as with the C library's at-exit routines.
    for (auto routine = routines.rbegin(); routine != routines.rend(); ++routine) (*routine)();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    ExitProcess(static_cast<UINT>(status));  // not reached: a process can always end itself
}
