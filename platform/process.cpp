// The parts of the process service that are the same on every platform: the
// split of a command line by the Windows rules, the at-exit registration and
// the millisecond sleep.
#include "platform/process.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/process_end.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The program name: quotes group and are removed, backslashes are plain
// characters (a path never escapes anything); it ends at an unquoted blank.
std::size_t ReadProgramName(const std::string& line, std::size_t i, std::string& name) {
    bool quoted = false;
    for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else {
            name += line[i];
        }
    }
    return i;
}

// One later argument, from its first character to the blank that ends it.
std::size_t ReadArgument(const std::string& line, std::size_t i, std::string& argument) {
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
        std::size_t backslashes = 0;
        while (i < line.size() && line[i] == '\\') {
            ++backslashes;
            ++i;
        }
        if (i < line.size() && line[i] == '"') {
            argument.append(backslashes / 2, '\\');
            if (backslashes % 2 == 1) {
                argument += '"';
            } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                argument += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            ++i;
        } else {
            argument.append(backslashes, '\\');
            if (backslashes == 0) argument += line[i++];
        }
    }
    return i;
}


}  // namespace

void ProcessServiceInit() {
    static std::once_flag registered;
    std::call_once(registered, [] { AtProcessEnd(TProcess::TerminateAll); });
}


std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < commandLine.size() && IsBlank(commandLine[i])) ++i;
    if (i == commandLine.size()) return arguments;
    arguments.emplace_back();
    i = ReadProgramName(commandLine, i, arguments.back());
    while (true) {
        while (i < commandLine.size() && IsBlank(commandLine[i])) ++i;
        if (i == commandLine.size()) return arguments;
        arguments.emplace_back();
        i = ReadArgument(commandLine, i, arguments.back());
    }
}


void SleepMillis(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
