// The executable's entry: the start-up of the platform layer, then Main. A
// failure that nobody catches ends the process with its message on standard
// error and status -1; a normal end has status 0, also while a worker runs.
#include "frontend/launcher.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/process_end.h"
#include "platform/program_folder.h"

int main(int argc, char** argv) {
    InitProgram(argc, argv);
    IgnoreBrokenPipes();
    InstallUncaughtFailureHandler();
    try {
        Main();
    } catch (const TFailure& failure) {
        EndWithUncaughtFailure(failure.Message());
    }
    EndProcess(0);
}
