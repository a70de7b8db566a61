// A pinned file held open by a test program in a process of its own, as a
// running game would hold it; the holder is killed at the end.
#include "tests/support/pinned_file.h"

#include <chrono>

#include "tests/support/run_program.h"
#include "tests/support/test_program.h"

TPinnedFile::TPinnedFile(const std::string& path) : path(path), folder(std::make_unique<TTempFolder>()) {
    std::string program = TTestProgram().Hold(path).Out("held").Sleep(600000).WriteTo(*folder / "holder.exe");
    holder = std::make_unique<TRunningProgram>(std::vector<std::string>{program});
    if (!holder->WaitForOutput("held", std::chrono::seconds(20))) why = "no program could hold " + path + " open";
}

TPinnedFile::~TPinnedFile() {
    holder.reset();
}
