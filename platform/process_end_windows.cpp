// The end of the process: the at-exit routines, then ExitProcess instead of
// the C library's exit. ExitProcess ends every other thread before any
// library hears of the end, so a detached worker that still runs never sees
// what it uses torn down.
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
    ExitProcess(static_cast<UINT>(status));
}
