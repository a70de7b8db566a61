// Redirection of descriptor 1 into a file with dup2, undone at the end.
#include "tests/support/captured_output.h"

#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

TCapturedOutput::TCapturedOutput() : path(folder / "stdout") {
    std::fflush(stdout);
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0) throw std::runtime_error("cannot open " + path);
    saved = dup(STDOUT_FILENO);
    if (saved < 0 || dup2(file, STDOUT_FILENO) < 0) {
        close(file);
        throw std::runtime_error("cannot redirect the standard output");
    }
    close(file);
}

TCapturedOutput::~TCapturedOutput() {
    Stop();
}

std::string TCapturedOutput::Text() const {
    return ReadFileBytes(path);
}

void TCapturedOutput::Stop() {
    if (saved < 0) return;
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    saved = -1;
}
