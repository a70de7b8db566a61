// The parts of the process end that are the same on every platform: the end
// by a failure that nobody caught. The end itself is in process_end_linux.cpp
// and process_end_windows.cpp.
#include "platform/process_end.h"

#include <exception>

#include "platform/console.h"
#include "platform/failure.h"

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
