// The end of the process: at-exit routines through quick_exit, so that no
// static destructor runs while a detached worker may still use what it owns.
#include "platform/process_end.h"

#include <cstdlib>
#include <exception>

#include "platform/console.h"

void AtProcessEnd(void (*routine)()) {
    std::at_quick_exit(routine);
}

void EndProcess(int status) {
    std::quick_exit(status);
}

std::string FailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown failure";
    }
}

void EndWithUncaughtFailure(const std::string& message) {
    StandardError().Write(message);
    StandardError().Flush();
    EndProcess(-1);
}

namespace {

[[noreturn]] void OnTerminate() {
    std::exception_ptr failure = std::current_exception();
    EndWithUncaughtFailure(failure ? FailureText(failure) : "The launcher ended unexpectedly");
}

}  // namespace

void InstallUncaughtFailureHandler() {
    std::set_terminate(OnTerminate);
}
