// How the process ends. Both ways run the at-exit routines registered with
// AtProcessEnd and nothing else: no static destructor runs, so a detached
// worker that still runs is never pulled out from under its feet.
#pragma once

#include <string>

// Registers a routine to run when the process ends through EndProcess.
void AtProcessEnd(void (*routine)());

// Ends the process with the status, running the at-exit routines.
[[noreturn]] void EndProcess(int status);

// A failure that nobody caught: its text goes to standard error as UTF-8 with
// no line end, standard error is flushed, and the process ends with status -1.
[[noreturn]] void EndWithUncaughtFailure(const std::string& message);

// Makes a failure that escapes any thread (std::terminate) end the process
// as EndWithUncaughtFailure does.
void InstallUncaughtFailureHandler();
