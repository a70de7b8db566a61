// Test programs as shell scripts: each step one command.
#include "tests/support/test_program.h"

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

// The bytes as a printf format that gives them exactly: every byte in octal.
std::string Printf(const std::string& bytes) {
    static const char DIGITS[] = "01234567";
    std::string format = "printf '";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Always three digits, so a digit that follows is not taken into the escape: 'A' is 65,
        // giving 1, 0, 1 and so \101. Quotes, percent signs and line ends need no case of their
        // own. The unsigned cast above keeps bytes over 127 from giving a negative index.
        format += {'\\', DIGITS[byte >> 6], DIGITS[(byte >> 3) & 7], DIGITS[byte & 7]};
    }
    return format + "'";
}

// Each decimal is worked out by itself to keep leading zeros: 1250 gives 1.250 and 50 gives 0.050,
// not 0.50.
std::string Seconds(int milliseconds) {
    return std::to_string(milliseconds / 1000) + "." + std::to_string(milliseconds % 1000 / 100) +
           std::to_string(milliseconds % 100 / 10) + std::to_string(milliseconds % 10);
}

}  // namespace

std::string TTestProgram::WriteTo(const std::string& path) const {
    std::string script = "#!/bin/sh\n";
    for (const TStep& step : steps) {
        const std::string& verb = step.verb;
        if (verb == "out") script += Printf(step.text);
        if (verb == "err") script += Printf(step.text) + " >&2";
        if (verb == "args") script += "for a in \"$@\"; do printf '%s\\0' \"$a\"; done";
        if (verb == "name") script += "printf '%s' \"$0\"";
        if (verb == "folder") script += "printf '%s' \"$(pwd -P)\"";
        if (verb == "variable") script += "printf '%s' \"$" + step.text + "\"";
        if (verb == "sleep") script += "sleep " + Seconds(step.number);
        if (verb == "fill") script += "head -c " + std::to_string(step.number) + " /dev/zero | tr '\\0' " + "'" + step.text + "'";
        if (verb == "input-kind") script += "[ -p /dev/stdin ] && printf 'pipe'";
        if (verb == "read-input") script += "cat >/dev/null";
        // The background subshell inherits the standard output, so the stream stays open after the
        // script itself has ended.
        if (verb == "later") script += "(sleep " + Seconds(step.number) + "; " + Printf(step.text) + ") &";
        // With no command, exec applies the redirection to the shell itself, so descriptor 3 stays
        // open for the steps that follow.
        if (verb == "hold") script += "exec 3<'" + step.text + "'";
        if (verb == "exit") script += "exit " + std::to_string(step.number);
        if (verb == "killed") script += "kill -9 $$";
        // The id goes to a side file first, and the rename makes it appear under its name in one
        // step.
        if (verb == "id") script += "echo $$ > '" + step.text + ".new'; mv '" + step.text + ".new' '" + step.text + "'";
        if (verb == "group") script += "echo $$ $(cut -d' ' -f5 /proc/$$/stat)";
        if (verb == "sleeper") script += "sleep 60 & printf '%s\\n' $!; wait";
        script += "\n";
    }
    WriteFileBytes(path, script);
    // The script is started by its path, so it needs the execute right, which a newly written file
    // lacks.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}
