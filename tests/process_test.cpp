// The process service against real child processes (small shell scripts):
// what starts and what does not, the pipes, the end of a process, the new
// process group, what the child inherits, and the killing of what still runs.
#include "platform/process.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "frontend/launcher.h"
#include "platform/process_end.h"
#include "tests/support/temp_folder.h"

namespace {

using std::chrono::steady_clock;
constexpr auto PATIENCE = std::chrono::seconds(20);

std::string Script(const TTempFolder& folder, const std::string& name, const std::string& body) {
    std::string path = folder / name;
    WriteFileBytes(path, "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
    return path;
}

std::string CommandLine(const std::string& program, const std::vector<std::string>& arguments = {}) {
    std::string line = "\"" + program + "\"";
    for (const std::string& argument : arguments) line += QuotedArgument(argument);
    return line;
}

// Polls until the process has ended; false when it outlived the patience.
bool AwaitEnd(TProcess& process) {
    auto deadline = steady_clock::now() + PATIENCE;
    while (process.Status() == 1) {
        if (steady_clock::now() > deadline) return false;
        SleepMillis(10);
    }
    return true;
}

std::string Drain(const TPipeStream& pipe) {
    std::string bytes;
    while (pipe.ReadAvail() != 0) bytes += pipe.ReadPipe();
    return bytes;
}

// Reads the pipe until it holds the text; what came is kept in `seen`.
bool AwaitOutput(const TPipeStream& pipe, const std::string& text, std::string& seen) {
    auto deadline = steady_clock::now() + PATIENCE;
    while (seen.find(text) == std::string::npos) {
        if (steady_clock::now() > deadline) return false;
        seen += Drain(pipe);
        SleepMillis(10);
    }
    return true;
}

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Gone, or a zombie that nobody has reaped yet: either way it runs no more.
bool HasEnded(pid_t id) {
    if (kill(id, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool AwaitEnded(pid_t id) {
    auto deadline = steady_clock::now() + PATIENCE;
    while (!HasEnded(id)) {
        if (steady_clock::now() > deadline) return false;
        SleepMillis(10);
    }
    return true;
}

struct TSplitCase {
    const char* line;
    std::vector<std::string> arguments;
};

TEST(SplitCommandLine, FollowsTheWindowsRules) {
    const TSplitCase cases[] = {
        {"", {}},
        {" \t ", {}},
        {"prog", {"prog"}},
        {"  prog  ", {"prog"}},
        {"\"/a b/prog\" x", {"/a b/prog", "x"}},
        {"prog a\tb\t\t c", {"prog", "a", "b", "c"}},
        // The program's backslashes never escape, not even before its closing quote.
        {"\"/dir\\\" x", {"/dir\\", "x"}},
        {"prog a\\\\b", {"prog", "a\\\\b"}},
        {"prog a\\\\\\\\\"b c\"", {"prog", "a\\\\b c"}},
        {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},
        {"prog a\\", {"prog", "a\\"}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog \"a\"\"b\"", {"prog", "a\"b"}},
        {"prog \"\" x \"\"", {"prog", "", "x", ""}},
        {"prog \"open group", {"prog", "open group"}},
    };
    for (const TSplitCase& c : cases) {
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << "line: " << c.line;
    }
}

const std::vector<std::string> ROUND_TRIP = {
    "plain",
    "with blank",
    "with \"quote\"",
    "\"",
    "trailing\\",
    "trailing\\\\",
    "back\\\"slash quote",
    "back\\\\\"slashes quote",
    "mid\\dle",
    "",
    "tab\there",
    "\xC3\xA9t\xE9 \xFF\x80",
    "  ",
};

TEST(SplitCommandLine, UndoesTheQuotingOfEveryArgument) {
    std::vector<std::string> expected = {"/folder with blank/game/run"};
    expected.insert(expected.end(), ROUND_TRIP.begin(), ROUND_TRIP.end());
    EXPECT_EQ(SplitCommandLine(CommandLine(expected[0], ROUND_TRIP)), expected);
    for (const std::string& argument : ROUND_TRIP) {
        EXPECT_EQ(SplitCommandLine(CommandLine("prog", {argument})), std::vector<std::string>({"prog", argument}))
            << "argument: " << argument;
    }
}

TEST(ProcessCreate, ArgumentsReachTheChildByteForByte) {
    TTempFolder folder;
    std::string program = Script(folder, "args.sh", "for a in \"$@\"; do printf '%s\\0' \"$a\"; done");
    std::shared_ptr<TProcess> process = TProcess::Create(CommandLine(program, ROUND_TRIP), 0);
    ASSERT_TRUE(process);
    ASSERT_TRUE(AwaitEnd(*process));
    std::string expected;
    for (const std::string& argument : ROUND_TRIP) expected += argument + '\0';
    EXPECT_EQ(Drain(*process->pipe), expected);
}

TEST(ProcessCreate, GivesNoProcessForWhatCannotBeExecutedAndRunsNoShell) {
    TTempFolder folder;
    std::string marker = folder / "marker";
    // A file of shell commands without "#!": only a shell fallback would run it.
    std::string plainText = folder / "plain-text";
    WriteFileBytes(plainText, "touch '" + marker + "'\n");
    chmod(plainText.c_str(), 0755);
    std::string notExecutable = Script(folder, "not-executable.sh", "touch '" + marker + "'");
    chmod(notExecutable.c_str(), 0644);
    std::filesystem::create_directory(folder / "a-folder");
    const std::string cases[] = {
        CommandLine(folder / "missing"),
        CommandLine(plainText),
        CommandLine(notExecutable),
        CommandLine(folder / "a-folder"),
        CommandLine(folder / "missing", {"x"}),
        "",
        "\"\"",
    };
    for (const std::string& line : cases) {
        int before = OpenDescriptors();
        EXPECT_EQ(TProcess::Create(line, 0), nullptr) << "command line: " << line;
        EXPECT_EQ(OpenDescriptors(), before) << "pipes left open by: " << line;
    }
    SleepMillis(200);
    EXPECT_FALSE(Exists(marker));
}

TEST(ProcessPipes, GiveWhatIsWaitingWithoutWaitingForMore) {
    TTempFolder folder;
    std::string program = Script(folder, "wait.sh", "printf 'first'; printf 'oops' >&2; cat >/dev/null");
    std::shared_ptr<TProcess> process = TProcess::Create(CommandLine(program), 0);
    ASSERT_TRUE(process);
    std::string out, err;
    ASSERT_TRUE(AwaitOutput(*process->pipe, "first", out));
    ASSERT_TRUE(AwaitOutput(*process->err, "oops", err));
    EXPECT_EQ(out, "first");
    EXPECT_EQ(err, "oops");
    // Nothing waits while the child still runs: neither call blocks.
    EXPECT_EQ(process->pipe->ReadAvail(), 0);
    EXPECT_EQ(process->pipe->ReadPipe(), "");
    EXPECT_EQ(process->Status(), 1);
    TProcess::TerminateAll();
    ASSERT_TRUE(AwaitEnd(*process));
}

TEST(ProcessPipes, KeepOutputAndErrorApartAndDrainAfterTheEnd) {
    TTempFolder folder;
    std::string program = Script(folder, "both.sh", "printf 'to out\\n'; printf 'to err\\r\\n' >&2");
    std::shared_ptr<TProcess> process = TProcess::Create(CommandLine(program), 0);
    ASSERT_TRUE(process);
    ASSERT_TRUE(AwaitEnd(*process));
    EXPECT_EQ(process->pipe->ReadAvail(), 7);
    EXPECT_EQ(process->pipe->ReadPipe(), "to out\n");
    EXPECT_EQ(process->err->ReadPipe(), "to err\r\n");
    // At the end of a closed pipe nothing waits, and nothing blocks.
    EXPECT_EQ(process->pipe->ReadAvail(), 0);
    EXPECT_EQ(process->err->ReadPipe(), "");
}

TEST(ProcessPipes, LoseNothingOfMoreThanAPipeHolds) {
    TTempFolder folder;
    std::string program = Script(folder, "much.sh", "head -c 300000 /dev/zero | tr '\\0' a");
    std::shared_ptr<TProcess> process = TProcess::Create(CommandLine(program), 0);
    ASSERT_TRUE(process);
    std::string out;
    auto deadline = steady_clock::now() + PATIENCE;
    while (process->Status() == 1 && steady_clock::now() < deadline) {
        out += Drain(*process->pipe);
        SleepMillis(5);
    }
    out += Drain(*process->pipe);
    EXPECT_EQ(out, std::string(300000, 'a'));
}

TEST(ProcessPipes, ABrokenPipeHoldsNothing) {
    TPipeStream broken(-1);
    EXPECT_EQ(broken.ReadAvail(), 0);
    EXPECT_EQ(broken.ReadPipe(), "");
}

TEST(ProcessStatus, SeesEveryEndWhateverTheExitStatus) {
    TTempFolder folder;
    const std::string bodies[] = {"exit 0", "exit 1", "exit 259", "kill -9 $$"};
    for (const std::string& body : bodies) {
        std::shared_ptr<TProcess> process = TProcess::Create(CommandLine(Script(folder, "end.sh", body)), 0);
        ASSERT_TRUE(process) << body;
        EXPECT_TRUE(AwaitEnd(*process)) << body;
        EXPECT_EQ(process->Status(), 0) << body;
    }
}

TEST(ProcessCreate, StartsInANewGroupWithTheLaunchersFolderAndEnvironment) {
    TTempFolder folder;
    std::string program = Script(folder, "where.sh",
                                 "echo $$ $(cut -d' ' -f5 /proc/$$/stat)\n"
                                 "pwd -P\n"
                                 "printf '%s' \"$TARN_PROCESS_TEST\"");
    std::filesystem::create_directory(folder / "current");
    std::string current = std::filesystem::canonical(folder / "current").string();
    std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(current);
    setenv("TARN_PROCESS_TEST", "a value with blanks", 1);
    std::shared_ptr<TProcess> process = TProcess::Create(CommandLine(program), 0);
    unsetenv("TARN_PROCESS_TEST");
    std::filesystem::current_path(saved);
    ASSERT_TRUE(process);
    ASSERT_TRUE(AwaitEnd(*process));
    std::string out = Drain(*process->pipe);
    std::size_t blank = out.find(' ');
    std::size_t end = out.find('\n');
    ASSERT_NE(blank, std::string::npos) << out;
    ASSERT_NE(end, std::string::npos) << out;
    std::string id = out.substr(0, blank);
    std::string group = out.substr(blank + 1, end - blank - 1);
    EXPECT_EQ(group, id);
    EXPECT_NE(group, std::to_string(getpgrp()));
    EXPECT_EQ(out.substr(end + 1), current + "\na value with blanks");
}

TEST(ProcessCreate, StandardInputStaysOpenAndNeverEnds) {
    TTempFolder folder;
    std::string program = Script(folder, "input.sh", "[ -p /dev/stdin ] && printf 'pipe'; cat; printf 'input ended'");
    std::shared_ptr<TProcess> process = TProcess::Create(CommandLine(program), 0);
    ASSERT_TRUE(process);
    std::string out;
    ASSERT_TRUE(AwaitOutput(*process->pipe, "pipe", out));
    SleepMillis(300);
    EXPECT_EQ(process->Status(), 1);
    out += Drain(*process->pipe);
    EXPECT_EQ(out, "pipe");
    TProcess::TerminateAll();
    ASSERT_TRUE(AwaitEnd(*process));
    EXPECT_EQ(Drain(*process->pipe), "");
}

TEST(ProcessTerminateAll, KillsTheWholeGroupOfARunningProcess) {
    TTempFolder folder;
    std::string program = Script(folder, "group.sh", "sleep 60 & printf '%s\\n' $!; wait");
    std::shared_ptr<TProcess> process = TProcess::Create(CommandLine(program), 0);
    ASSERT_TRUE(process);
    std::string out;
    ASSERT_TRUE(AwaitOutput(*process->pipe, "\n", out));
    pid_t sleeper = std::stoi(out);
    EXPECT_FALSE(HasEnded(sleeper));
    TProcess::TerminateAll();
    EXPECT_TRUE(AwaitEnd(*process));
    EXPECT_TRUE(AwaitEnded(sleeper));
}

TEST(ProcessTerminateAll, RunsAtTheProcessEnd) {
    TTempFolder folder;
    std::string sleeperFile = folder / "sleeper";
    std::string program =
        Script(folder, "long.sh", "sleep 60 & echo $! > '" + sleeperFile + ".new'; mv '" + sleeperFile + ".new' '" + sleeperFile + "'; wait");
    // A launcher of its own, waited for by its exit alone (its game may hold
    // any inherited descriptor open).
    pid_t launcher = fork();
    ASSERT_GE(launcher, 0);
    if (launcher == 0) {
        ProcessServiceInit();
        std::shared_ptr<TProcess> process = TProcess::Create(CommandLine(program), 0);
        auto deadline = steady_clock::now() + PATIENCE;
        while (!Exists(sleeperFile) && steady_clock::now() < deadline) SleepMillis(10);
        EndProcess(process && process->Status() == 1 ? 0 : 3);
    }
    int status = -1;
    ASSERT_EQ(waitpid(launcher, &status, 0), launcher);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(Exists(sleeperFile));
    pid_t sleeper = std::stoi(ReadFileBytes(sleeperFile));
    EXPECT_TRUE(AwaitEnded(sleeper));
}

}  // namespace
