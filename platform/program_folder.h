// The executable's own folder and the program's argument list, built once by
// the start-up before any launcher logic runs.
#pragma once

#include <string>
#include <vector>

// Builds ProgramFolder from the executable's path (/proc/self/exe on Linux,
// the module's file name on Windows) and makes it the current directory;
// builds ProgramArguments, on Linux from argv (the bytes as they are), on
// Windows from the wide command line split by SplitCommandLine, so that
// every argument arrives as UTF-8 exactly as given (argv is not used there).
void InitProgram(int argc, char** argv);

// The folder of the executable, "/" separators, no trailing "/" (but "/"
// itself for a program at the root on Linux, and the drive root with its
// "/", such as C:/, on Windows).
const std::string& ProgramFolder();

// Element 0 is the program as named on the command line.
const std::vector<std::string>& ProgramArguments();

// The system's parts of InitProgram, one body per system: the executable's
// folder by the rules above, making a folder the current directory, and the
// argument list.
std::string ExecutableFolder();
void MakeCurrentFolder(const std::string& folder);
std::vector<std::string> CommandLineArguments(int argc, char** argv);
