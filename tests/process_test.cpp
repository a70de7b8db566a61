// The process service against real child processes (small test programs,
// tests/support/test_program.h): what starts and what does not, the pipes, the
// end of a process, what the child inherits, and the killing of what still
// runs (on Linux with its process group).
#include "platform/process.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "frontend/launcher.h"
#include "platform/process_end.h"
#include "platform/text.h"
#include "tests/support/environment.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_program.h"

namespace {

using std::chrono::steady_clock;
constexpr auto PATIENCE = std::chrono::seconds(20);

// Set in the environment of this program run again as a launcher of its own:
// the test program that it starts before it ends.
constexpr const char* LAUNCHER_VARIABLE = "TARN_PROCESS_END_TEST";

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

bool AwaitEnded(int id) {
    auto deadline = steady_clock::now() + PATIENCE;
    while (!ProcessHasEnded(id)) {
        if (steady_clock::now() > deadline) return false;
        SleepMillis(10);
    }
    return true;
}

bool AwaitFile(const std::string& path) {
    auto deadline = steady_clock::now() + PATIENCE;
    while (!Exists(path) && steady_clock::now() < deadline) SleepMillis(10);
    return Exists(path);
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

// Arguments that every system passes exactly: the quoting table and text
// beyond ASCII (日本, €, an emoji, é).
const std::vector<std::string> ARRIVING = {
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
    "  ",
    "\xE6\x97\xA5\xE6\x9C\xAC",
    "\xE2\x82\xAC",
    "\xF0\x9F\x98\x80 \xC3\xA9",
};

// Bytes that are not UTF-8: Linux passes them as they are, while a Windows
// command line is UTF-16 text and holds U+FFFD in their place.
const std::string ILL_FORMED = "\xC3\xA9t\xE9 \xFF\x80";

std::vector<std::string> RoundTrip() {
    std::vector<std::string> arguments = ARRIVING;
    arguments.push_back(ILL_FORMED);
    return arguments;
}

TEST(SplitCommandLine, UndoesTheQuotingOfEveryArgument) {
    const std::vector<std::string> arguments = RoundTrip();
    std::vector<std::string> expected = {"/folder with blank/game/run"};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(SplitCommandLine(CommandLine(expected[0], arguments)), expected);
    for (const std::string& argument : arguments) {
        EXPECT_EQ(SplitCommandLine(CommandLine("prog", {argument})), std::vector<std::string>({"prog", argument}))
            << "argument: " << argument;
    }
}

TEST(ProcessCreate, ArgumentsReachTheChildExactly) {
    TTempFolder folder;
    std::string path = TTestProgram().Arguments().WriteTo(folder / "args.exe");
    std::shared_ptr<TProcess> process = TProcess::Create(CommandLine(path, ARRIVING), 0);
    ASSERT_TRUE(process);
    ASSERT_TRUE(AwaitEnd(*process));
    std::string expected;
    for (const std::string& argument : ARRIVING) expected += argument + '\0';
    EXPECT_EQ(Drain(*process->pipe), expected);
}

TEST(ProcessCreate, BytesThatAreNotUtf8ArriveAsTheSystemPassesThem) {
    TTempFolder folder;
    std::string path = TTestProgram().Arguments().WriteTo(folder / "args.exe");
    std::shared_ptr<TProcess> process = TProcess::Create(CommandLine(path, {ILL_FORMED}), 0);
    ASSERT_TRUE(process);
    ASSERT_TRUE(AwaitEnd(*process));
    EXPECT_EQ(Drain(*process->pipe), (OnWindows() ? StringFromUtf8(ILL_FORMED) : ILL_FORMED) + '\0');
}

TEST(ProcessCreate, GivesNoProcessForWhatCannotBeExecutedAndRunsNoShell) {
    TTempFolder folder;
    std::string marker = folder / "marker";
    // A file of shell commands without "#!": only a shell fallback would run it.
    std::string plainText = folder / "plain-text.exe";
    WriteFileBytes(plainText, "touch '" + marker + "'\n");
    std::filesystem::permissions(plainText, std::filesystem::perms::owner_all);
    std::filesystem::create_directory(folder / "a-folder.exe");
    std::vector<std::string> cases = {
        CommandLine(folder / "missing.exe"),
        CommandLine(plainText),
        CommandLine(folder / "a-folder.exe"),
        CommandLine(folder / "missing.exe", {"x"}),
        "",
        "\"\"",
    };
    if (!OnWindows()) {
        // A script without execute permission: Windows has no such permission.
        std::string notExecutable = folder / "not-executable.sh";
        WriteFileBytes(notExecutable, "#!/bin/sh\ntouch '" + marker + "'\n");
        cases.push_back(CommandLine(notExecutable));
    }
    for (const std::string& line : cases) {
        int before = OpenHandleCount();
        EXPECT_EQ(TProcess::Create(line, 0), nullptr) << "command line: " << line;
        EXPECT_EQ(OpenHandleCount(), before) << "pipes left open by: " << line;
    }
    SleepMillis(200);
    EXPECT_FALSE(Exists(marker));
}

TEST(ProcessPipes, GiveWhatIsWaitingWithoutWaitingForMore) {
    TTempFolder folder;
    std::string program = TTestProgram().Out("first").Err("oops").ReadInput().WriteTo(folder / "wait.exe");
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
    std::string program = TTestProgram().Out("to out\n").Err("to err\r\n").WriteTo(folder / "both.exe");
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
    std::string program = TTestProgram().Fill(300000, 'a').WriteTo(folder / "much.exe");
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

// 259 is the exit code that reads as running on Windows.
TEST(ProcessStatus, SeesEveryEndWhateverTheExitStatus) {
    TTempFolder folder;
    const std::pair<const char*, TTestProgram> cases[] = {
        {"exit 0", TTestProgram().Exit(0)},
        {"exit 1", TTestProgram().Exit(1)},
        {"exit 259", TTestProgram().Exit(259)},
        {"killed", TTestProgram().Killed()},
    };
    for (const auto& [name, program] : cases) {
        std::shared_ptr<TProcess> process = TProcess::Create(CommandLine(program.WriteTo(folder / "end.exe")), 0);
        ASSERT_TRUE(process) << name;
        EXPECT_TRUE(AwaitEnd(*process)) << name;
        EXPECT_EQ(process->Status(), 0) << name;
    }
}

TEST(ProcessCreate, StartsWithTheLaunchersFolderAndEnvironment) {
    TTempFolder folder;
    std::string program =
        TTestProgram().Folder().Out("\n").Variable("TARN_PROCESS_TEST").WriteTo(folder / "where.exe");
    std::filesystem::create_directory(folder / "current");
    std::string current = std::filesystem::canonical(folder / "current").generic_string();
    std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(current);
    std::shared_ptr<TProcess> process;
    {
        TScopedVariable variable("TARN_PROCESS_TEST", "a value with blanks");
        process = TProcess::Create(CommandLine(program), 0);
    }
    std::filesystem::current_path(saved);
    ASSERT_TRUE(process);
    ASSERT_TRUE(AwaitEnd(*process));
    EXPECT_EQ(Drain(*process->pipe), current + "\na value with blanks");
}

TEST(ProcessCreate, StartsInANewProcessGroup) {
    if (OwnProcessGroup() < 0) GTEST_SKIP() << "a Windows process group has no id to compare";
    TTempFolder folder;
    std::shared_ptr<TProcess> process = TProcess::Create(CommandLine(TTestProgram().Group().WriteTo(folder / "group.exe")), 0);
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
    EXPECT_NE(group, std::to_string(OwnProcessGroup()));
}

TEST(ProcessCreate, StandardInputStaysOpenAndNeverEnds) {
    TTempFolder folder;
    std::string program = TTestProgram().InputKind().ReadInput().Out("input ended").WriteTo(folder / "input.exe");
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
    if (OnWindows()) GTEST_SKIP() << "TerminateProcess ends the started process alone: Windows kills no group";
    TTempFolder folder;
    std::shared_ptr<TProcess> process =
        TProcess::Create(CommandLine(TTestProgram().Sleeper().WriteTo(folder / "group.exe")), 0);
    ASSERT_TRUE(process);
    std::string out;
    ASSERT_TRUE(AwaitOutput(*process->pipe, "\n", out));
    int sleeper = std::stoi(out);
    EXPECT_FALSE(ProcessHasEnded(sleeper));
    TProcess::TerminateAll();
    EXPECT_TRUE(AwaitEnd(*process));
    EXPECT_TRUE(AwaitEnded(sleeper));
}

// A launcher of its own (this program run again) starts a program that would
// run for a minute, and ends; the program ends with it.
TEST(ProcessTerminateAll, RunsAtTheProcessEnd) {
    TTempFolder folder;
    std::string idFile = folder / "id";
    std::string program = TTestProgram().WriteId(idFile).Sleep(60000).WriteTo(folder / "long.exe");
    TProgramResult launcher;
    {
        TScopedVariable variable(LAUNCHER_VARIABLE, CommandLine(program) + "\n" + idFile);
        launcher = RunProgram({ThisProgramPath()});
    }
    EXPECT_EQ(launcher.status, 0) << launcher.error;
    ASSERT_TRUE(Exists(idFile));
    EXPECT_TRUE(AwaitEnded(std::stoi(ReadFileBytes(idFile))));
}

// The launcher of RunsAtTheProcessEnd: it starts the command line, waits
// until the program has written its id, and ends.
[[noreturn]] void RunLauncher(const std::string& request) {
    const std::size_t newline = request.find('\n');
    ProcessServiceInit();
    std::shared_ptr<TProcess> process = TProcess::Create(request.substr(0, newline), 0);
    bool running = process && AwaitFile(request.substr(newline + 1)) && process->Status() == 1;
    EndProcess(running ? 0 : 3);
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* request = std::getenv(LAUNCHER_VARIABLE)) RunLauncher(request);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
