// Small programs for the tests of the process service and the game start:
// each does its steps in order, then ends with status 0. On Linux a shell
// script; on Windows a copy of the test game (tests/fixtures/windows_game.cpp)
// with its steps in a file beside it. Name them with ".exe", which Windows
// needs and Linux ignores.
//
//     std::string game = TTestProgram().Out("ready\n").ReadInput().WriteTo(folder / "game.exe");
#pragma once

#include <string>
#include <vector>

class TTestProgram {
public:
    TTestProgram& Out(const std::string& bytes) { return Add("out", bytes); }
    TTestProgram& Err(const std::string& bytes) { return Add("err", bytes); }
    // Each argument after the program's name, followed by a NUL byte.
    TTestProgram& Arguments() { return Add("args"); }
    // The program as named on its command line.
    TTestProgram& Name() { return Add("name"); }
    // The current directory, "/" separators.
    TTestProgram& Folder() { return Add("folder"); }
    TTestProgram& Variable(const std::string& name) { return Add("variable", name); }
    TTestProgram& Sleep(int milliseconds) { return Add("sleep", "", milliseconds); }
    TTestProgram& Fill(int count, char byte) { return Add("fill", std::string(1, byte), count); }
    // "pipe" when the standard input is a pipe.
    TTestProgram& InputKind() { return Add("input-kind"); }
    // Reads the standard input to its end.
    TTestProgram& ReadInput() { return Add("read-input"); }
    // A process of its own writes the bytes to the same standard output after
    // the pause, by when this one has ended.
    TTestProgram& Later(int milliseconds, const std::string& bytes) { return Add("later", bytes, milliseconds); }
    // Opens the file, sharing neither writing nor deleting, and keeps it open.
    TTestProgram& Hold(const std::string& path) { return Add("hold", path); }
    TTestProgram& Exit(int status) { return Add("exit", "", status); }
    // Ends by a kill from within (SIGKILL on Linux, TerminateProcess on Windows).
    TTestProgram& Killed() { return Add("killed"); }
    // Writes its own process id to the file, which appears whole.
    TTestProgram& WriteId(const std::string& path) { return Add("id", path); }
    // Linux only: its process id and its process group's id, then a line end.
    TTestProgram& Group() { return Add("group"); }
    // Linux only: starts a child that sleeps a minute in its process group,
    // writes the child's id and a line end, and waits for the child.
    TTestProgram& Sleeper() { return Add("sleeper"); }

    // Writes the program (and what it needs beside it) to the path; gives the path.
    std::string WriteTo(const std::string& path) const;
    // The Windows form's steps file, which lies beside its copy of the test
    // game under the game's name + ".steps"; also for tests on the Linux side
    // that run Windows programs under Wine.
    std::string WindowsSteps() const;

private:
    // What a step works on: its bytes (out, err, later, fill), the name of a
    // variable or a file, and its number (milliseconds, a count, a status).
    struct TStep {
        std::string verb;
        std::string text;
        int number;
    };
    TTestProgram& Add(const std::string& verb, const std::string& text = "", int number = 0) {
        steps.push_back({verb, text, number});
        return *this;
    }
    std::vector<TStep> steps;
};
