// Test programs as copies of the test game, each with its steps in the file
// beside it.
#include "tests/support/test_program.h"

#include <filesystem>

#include "tests/support/temp_folder.h"

std::string TTestProgram::WriteTo(const std::string& path) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // A program written again replaces the earlier one.
    std::filesystem::remove(path);
    std::filesystem::copy_file(TARN_TEST_GAME_PATH, path);
    WriteFileBytes(path + ".steps", WindowsSteps());
    return path;
}
