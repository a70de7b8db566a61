// The steps file of the Windows test game: one step a line, the verb, its
// number, its bytes in hexadecimal or the name it works on.
#include "tests/support/test_program.h"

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

std::string TTestProgram::WindowsSteps() const {
    std::string lines;
    for (const TStep& step : steps) {
        const std::string& verb = step.verb;
        std::string line = verb;
        if (verb == "sleep" || verb == "fill" || verb == "later" || verb == "exit") line += " " + std::to_string(step.number);
        if (verb == "out" || verb == "err" || verb == "fill" || verb == "later") line += " " + Hex(step.text);
        if (verb == "variable" || verb == "hold" || verb == "id") line += " " + step.text;
        lines += line + "\n";
    }
    return lines;
}
