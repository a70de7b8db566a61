// Redirection of descriptor 1 into a file or a full pipe with dup2, undone at the end.
#include "tests/support/captured_output.h"

#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

// Points descriptor 1 at a file or a full pipe while a duplicate in saved keeps the old target; -1
// there means nothing is left to restore. The file capture flushes stdio before it begins and
// before it ends, so buffered text lands on the side where it was printed. Text reads the file by
// its path and so needs no descriptor from here.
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

void TCapturedOutput::Stop() {
    if (saved < 0) return;
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    saved = -1;
}

TBlockedOutput::TBlockedOutput() {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
    read = ends[0];
    write = ends[1];
    // Filled without waiting, then made to wait again.
    fcntl(write, F_SETFL, O_NONBLOCK);
    const std::string filler(4096, '.');
    while (::write(write, filler.data(), filler.size()) > 0) {
    }
    // Descriptor 1 will share this pipe end's status flags, so O_NONBLOCK must go, or a write
    // there would fail at once instead of waiting.
    fcntl(write, F_SETFL, 0);
    std::fflush(stdout);
    saved = dup(STDOUT_FILENO);
    if (saved < 0 || dup2(write, STDOUT_FILENO) < 0) throw std::runtime_error("cannot redirect the standard output");
}

TBlockedOutput::~TBlockedOutput() {
    Stop();
    close(read);
    close(write);
}

std::string TBlockedOutput::ReadUntil(const std::string& text) {
    std::string came;
    char buffer[65536];
    while (came.find(text) == std::string::npos) {
        // The object itself holds a write end, so an empty pipe makes this read wait.
        const ssize_t count = ::read(read, buffer, sizeof buffer);
        if (count <= 0) break;
        came.append(buffer, static_cast<std::size_t>(count));
    }
    return came;
}

void TBlockedOutput::Stop() {
    if (saved < 0) return;
    dup2(saved, STDOUT_FILENO);
    close(saved);
    saved = -1;
}
