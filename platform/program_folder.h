// The executable's own folder and the program's argument list, built once by
// the start-up before any launcher logic runs.
#pragma once

#include <string>
#include <vector>

// Builds ProgramFolder from /proc/self/exe, makes it the current directory,
// and keeps argv as ProgramArguments (the bytes as they are).
void InitProgram(int argc, char** argv);

// The folder of the executable, "/" separators, no trailing "/" (but "/"
// itself when the program lies at the root).
const std::string& ProgramFolder();

// Element 0 is the program as named on the command line.
const std::vector<std::string>& ProgramArguments();
