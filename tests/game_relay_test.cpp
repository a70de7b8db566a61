// The game's start and the relay of its output. The launcher side runs in a
// copy of this program placed in a temporary folder, so that its program
// folder (from /proc/self/exe) holds the game folder that each case lays out.
#include "frontend/launcher.h"

#include <cstdlib>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/updater.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/process.h"
#include "platform/process_end.h"
#include "platform/program_folder.h"
#include "tests/support/captured_output.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

// Set in the copy's environment: the manifest's start program.
constexpr const char* START_VARIABLE = "TARN_RELAY_TEST_START";

// The start-up and end of the real program around PlayGame, with an updater
// whose latest manifest names the start program.
[[noreturn]] void RunLauncher(int argc, char** argv, const char* start) {
    InitProgram(argc, argv);
    IgnoreBrokenPipes();
    InstallUncaughtFailureHandler();
    ProcessServiceInit();
    TLauncher launcher;
    launcher.ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    auto manifest = std::make_shared<TManifest>();
    manifest->start = start;
    launcher.updater = std::make_shared<TUpdater>();
    launcher.updater->latest = manifest;
    try {
        launcher.PlayGame();
    } catch (const TFailure& failure) {
        EndWithUncaughtFailure(failure.Message());
    }
    EndProcess(0);
}

std::string Script(const std::string& body) {
    return "#!/bin/sh\n" + body + "\n";
}

struct TRelayCase {
    const char* name;
    std::string start;
    std::map<std::string, std::string> files;  // under the game folder
    std::vector<std::string> arguments;
    std::string output;  // "{game}" stands for the game folder's full path
    std::string error;
    int status;
};

class GameRelay : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TTempFolder();
        std::filesystem::copy_file("/proc/self/exe", Launcher());
        std::filesystem::permissions(Launcher(), std::filesystem::perms::owner_all);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static std::string Launcher() { return *folder / "launcher"; }
    static std::string GameFolder() { return *folder / TLauncher::GAME_FOLDER; }

    static TProgramResult Play(const TRelayCase& c) {
        std::filesystem::remove_all(GameFolder());
        std::filesystem::create_directory(GameFolder());
        for (const auto& [path, content] : c.files) {
            WriteFileBytes(GameFolder() + "/" + path, content);
            std::filesystem::permissions(GameFolder() + "/" + path, std::filesystem::perms::owner_all);
        }
        std::vector<std::string> argv = {Launcher()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        setenv(START_VARIABLE, c.start.c_str(), 1);
        TProgramResult result = RunProgram(argv);
        unsetenv(START_VARIABLE);
        return result;
    }

    static std::string Expected(std::string text) {
        std::string mark = "{game}";
        std::size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, mark.size(), GameFolder());
        return text;
    }

    static TTempFolder* folder;
};

TTempFolder* GameRelay::folder = nullptr;

TEST_F(GameRelay, CopiesTheGamesOutputAsItCame) {
    const TRelayCase cases[] = {
        {"output then error then output", "run.sh",
         {{"run.sh", Script("printf 'out\\n'; sleep 0.3; printf 'err\\n' >&2; sleep 0.3; printf 'out again\\n'")}},
         {}, "out\nerr\nout again\n", "", 0},
        {"line ends unchanged", "run.sh", {{"run.sh", Script("printf 'a\\r\\nb\\nc\\r\\n'; printf 'd\\r\\n' >&2")}},
         {}, "a\r\nb\nc\r\nd\r\n", "", 0},
        {"ill-formed bytes", "run.sh", {{"run.sh", Script("printf 'x\\377y \\303\\251\\n'")}},
         {}, "x\xEF\xBF\xBDy \xC3\xA9\n", "", 0},
        {"a character split between chunks", "run.sh", {{"run.sh", Script("printf '\\303'; sleep 0.3; printf '\\251'")}},
         {}, "\xEF\xBF\xBD\xEF\xBF\xBD", "", 0},
        {"a last line just before the end", "run.sh", {{"run.sh", Script("sleep 0.2; printf 'last line'; exit 7")}},
         {}, "last line", "", 0},
        {"no output and a failing game", "run.sh", {{"run.sh", Script("sleep 0.2; exit 3")}}, {}, "", "", 0},
        {"more than a pipe holds", "run.sh", {{"run.sh", Script("head -c 300000 /dev/zero | tr '\\0' a")}},
         {}, std::string(300000, 'a'), "", 0},
        {"a start program in a subfolder", "bin/tools/run.sh", {{"bin/tools/run.sh", Script("printf '%s' \"$0\"")}},
         {}, "{game}/bin/tools/run.sh", "", 0},
        // What the game's own child writes after the game ended is not waited for.
        {"a writer that outlives the game", "run.sh", {{"run.sh", Script("(sleep 1; printf late) & printf early")}},
         {}, "early", "", 0},
    };
    for (const TRelayCase& c : cases) {
        TProgramResult result = Play(c);
        EXPECT_EQ(result.output, Expected(c.output)) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.status, c.status) << c.name;
    }
}

TEST_F(GameRelay, GivesTheGameItsArgumentsUnchanged) {
    std::vector<std::string> arguments = {
        "plain", "with blank", "with \"quote\"", "trailing\\", "back\\\"slash", "back\\\\\"slashes", "", "tab\there",
        "\xC3\xA9t\xC3\xA9",
    };
    std::string expected;
    for (const std::string& argument : arguments) expected += "[" + argument + "]";
    TRelayCase c = {"arguments", "run.sh", {{"run.sh", Script("for a in \"$@\"; do printf '[%s]' \"$a\"; done")}},
                    arguments, expected, "", 0};
    TProgramResult result = Play(c);
    EXPECT_EQ(result.output, expected);
    EXPECT_EQ(result.status, 0);
}

TEST_F(GameRelay, FailsWithTheRelativeStartProgramWhenTheGameCannotStart) {
    const TRelayCase cases[] = {
        {"missing", "bin/missing.sh", {}, {}, "", "Cannot start bin/missing.sh", 255},
        {"not a program", "bin/notes", {{"bin/notes", "echo from a shell\n"}}, {}, "", "Cannot start bin/notes", 255},
    };
    for (const TRelayCase& c : cases) {
        TProgramResult result = Play(c);
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.status, c.status) << c.name;
    }
}

TEST(PassOn, CopiesWhatWaitsAndReturnsWithoutWaitingForMore) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    TPipeStream pipe(ends[0]);
    std::string chunk = "one\r\ntwo \xFF\n";
    ASSERT_EQ(write(ends[1], chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    TCapturedOutput captured;
    TLauncher::PassOn(pipe);
    // The write end is still open: a blocking read would never come back.
    TLauncher::PassOn(pipe);
    captured.Stop();
    close(ends[1]);
    EXPECT_EQ(captured.Text(), "one\r\ntwo \xEF\xBF\xBD\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* start = std::getenv(START_VARIABLE)) RunLauncher(argc, argv, start);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
