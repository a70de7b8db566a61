// Test programs as copies of the test game, each with its steps in the file
// beside it, one a line: the verb, its number, its bytes in hexadecimal or
// its variable's name.
#include "tests/support/test_program.h"

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

std::string Hex(const std::string& bytes) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += DIGITS[byte >> 4];
        hex += DIGITS[byte & 0xF];
    }
    return hex;
}

}  // namespace

std::string TTestProgram::WriteTo(const std::string& path) const {
    std::string lines;
    for (const TStep& step : steps) {
        const std::string& verb = step.verb;
        std::string line = verb;
        if (verb == "sleep" || verb == "fill" || verb == "later" || verb == "exit") line += " " + std::to_string(step.number);
        if (verb == "out" || verb == "err" || verb == "fill" || verb == "later") line += " " + Hex(step.text);
        if (verb == "variable" || verb == "hold" || verb == "id") line += " " + step.text;
        lines += line + "\n";
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // A program written again replaces the earlier one.
    std::filesystem::remove(path);
    std::filesystem::copy_file(TARN_TEST_GAME_PATH, path);
    WriteFileBytes(path + ".steps", lines);
    return path;
}
