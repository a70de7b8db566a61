// The game's start and the relay of its output. The launcher side runs in a
// copy of this program placed in a temporary folder, so that its program
// folder (from its own executable's path) holds the game folder that each
// case lays out; the games are small test programs (tests/support/test_program.h).
#include "frontend/launcher.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "engine/updater.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/process.h"
#include "platform/process_end.h"
#include "platform/program_folder.h"
#include "tests/support/captured_output.h"
#include "tests/support/environment.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_program.h"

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
    const std::vector<std::string>& arguments = ProgramArguments();
    launcher.ReadCommandLine(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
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

struct TRelayCase {
    const char* name;
    std::string start;
    std::optional<TTestProgram> game;           // written as the start program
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
        std::filesystem::copy_file(ThisProgramPath(), Launcher());
        std::filesystem::permissions(Launcher(), std::filesystem::perms::owner_all);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static std::string Launcher() { return *folder / "launcher.exe"; }
    static std::string GameFolder() { return *folder / TLauncher::GAME_FOLDER; }

    // Waits while a program of the last case still runs from the folder (one
    // that outlived its game): Windows removes no file that is in use.
    static void RemoveGameFolder() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::error_code failed;
        while (std::filesystem::remove_all(GameFolder(), failed), failed) {
            if (std::chrono::steady_clock::now() > deadline) throw std::filesystem::filesystem_error("", failed);
            SleepMillis(50);
        }
    }

    static TProgramResult Play(const TRelayCase& c) {
        RemoveGameFolder();
        std::filesystem::create_directory(GameFolder());
        if (c.game) c.game->WriteTo(GameFolder() + "/" + c.start);
        for (const auto& [path, content] : c.files) {
            WriteFileBytes(GameFolder() + "/" + path, content);
            std::filesystem::permissions(GameFolder() + "/" + path, std::filesystem::perms::owner_all);
        }
        std::vector<std::string> argv = {Launcher()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        TScopedVariable start(START_VARIABLE, c.start);
        return RunProgram(argv);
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
        {"output then error then output", "run.exe",
         TTestProgram().Out("out\n").Sleep(300).Err("err\n").Sleep(300).Out("out again\n"), {}, {},
         "out\nerr\nout again\n", "", 0},
        {"line ends unchanged", "run.exe", TTestProgram().Out("a\r\nb\nc\r\n").Err("d\r\n"), {}, {},
         "a\r\nb\nc\r\nd\r\n", "", 0},
        {"ill-formed bytes", "run.exe", TTestProgram().Out("x\xFFy \xC3\xA9\n"), {}, {}, "x\xEF\xBF\xBDy \xC3\xA9\n", "", 0},
        {"a character split between chunks", "run.exe", TTestProgram().Out("\xC3").Sleep(300).Out("\xA9"), {}, {},
         "\xEF\xBF\xBD\xEF\xBF\xBD", "", 0},
        {"a last line just before the end", "run.exe", TTestProgram().Sleep(200).Out("last line").Exit(7), {}, {},
         "last line", "", 0},
        {"no output and a failing game", "run.exe", TTestProgram().Sleep(200).Exit(3), {}, {}, "", "", 0},
        {"more than a pipe holds", "run.exe", TTestProgram().Fill(300000, 'a'), {}, {}, std::string(300000, 'a'), "", 0},
        {"a start program in a subfolder", "bin/tools/run.exe", TTestProgram().Name(), {}, {},
         "{game}/bin/tools/run.exe", "", 0},
        // What the game's own child writes after the game ended is not waited for.
        {"a writer that outlives the game", "run.exe", TTestProgram().Later(1000, "late").Out("early"), {}, {},
         "early", "", 0},
    };
    for (const TRelayCase& c : cases) {
        TProgramResult result = Play(c);
        EXPECT_EQ(result.output, Expected(c.output)) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.status, c.status) << c.name;
    }
}

// From the launcher's own command line to the game's: the quoting table and
// text beyond ASCII (日本, €, an emoji) arrive exactly.
TEST_F(GameRelay, GivesTheGameItsArgumentsUnchanged) {
    std::vector<std::string> arguments = {
        "plain", "with blank", "with \"quote\"", "trailing\\", "back\\\"slash", "back\\\\\"slashes", "", "tab\there",
        "\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
    };
    std::string expected;
    for (const std::string& argument : arguments) expected += argument + '\0';
    TRelayCase c = {"arguments", "run.exe", TTestProgram().Arguments(), {}, arguments, expected, "", 0};
    TProgramResult result = Play(c);
    EXPECT_EQ(result.output, expected);
    EXPECT_EQ(result.status, 0);
}

TEST_F(GameRelay, FailsWithTheRelativeStartProgramWhenTheGameCannotStart) {
    const TRelayCase cases[] = {
        {"missing", "bin/missing.exe", std::nullopt, {}, {}, "", "Cannot start bin/missing.exe", 255},
        {"not a program", "bin/notes", std::nullopt, {{"bin/notes", "echo from a shell\n"}}, {}, "",
         "Cannot start bin/notes", 255},
    };
    for (const TRelayCase& c : cases) {
        TProgramResult result = Play(c);
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.status, c.status) << c.name;
    }
}

TEST(PassOn, CopiesWhatWaitsAndReturnsWithoutWaitingForMore) {
    TTestPipe written;
    TPipeStream pipe(written.TakeReadEnd());
    written.Write("one\r\ntwo \xFF\n");
    TCapturedOutput captured;
    TLauncher::PassOn(pipe);
    // The write end is still open: a blocking read would never come back.
    TLauncher::PassOn(pipe);
    captured.Stop();
    written.CloseWriteEnd();
    EXPECT_EQ(captured.Text(), "one\r\ntwo \xEF\xBF\xBD\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* start = std::getenv(START_VARIABLE)) RunLauncher(argc, argv, start);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
