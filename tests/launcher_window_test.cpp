// The whole launcher: the real executable in a real window under Xvfb, real
// key presses, a real local update site, and a real game that it starts.
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "engine/updater.h"
#include "tests/support/key_presses.h"
#include "tests/support/run_program.h"
#include "tests/support/test_site.h"
#include "tests/support/temp_folder.h"
#include "tests/support/update_attempt.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Covers each kind of output the launcher must relay: a line ending in LF, one ending in CR LF, a
// byte that is not valid UTF-8 (octal 377, or 0xFF), a line on standard error, and every argument
// in brackets so that its boundaries show. The exit code 3 differs from the 0 that the tests
// expect of the launcher itself.
const std::string GAME_SCRIPT =
    "#!/bin/sh\n"
    "printf 'line one\\n'\n"
    "printf 'line two\\r\\n'\n"
    "printf 'bad \\377 byte\\n'\n"
    "printf 'error line\\n' >&2\n"
    "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
    "exit 3\n";

// Maps paths relative to the game folder to whole file contents. The same map is published and
// then compared with what was installed.
const std::map<std::string, std::string> RELEASE = {
    {"bin/game", GAME_SCRIPT},
    {"data/level.pak", std::string(300000, 'L')},
    {"readme.txt", "Project Tarn\n"},
};

// A player's folder with the launcher in it; the game folder lands beside it.
class LauncherWindow : public testing::Test {
protected:
    // Each test gets a new fixture object, hence a new player folder, so nothing installed by one
    // test is seen by the next.
    void SetUp() override {
        fs::copy_file(TARN_TEST_LAUNCHER_PATH, launcher);
    }

    // The extra arguments follow the launcher's own "--from" pair and are meant for the game. The
    // site must outlive the returned program, which fetches from it while running.
    std::unique_ptr<TRunningProgram> Start(const TTestSite& site, std::vector<std::string> arguments = {}) {
        std::vector<std::string> argv = {launcher, "--from", site.BaseUrl()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return std::make_unique<TRunningProgram>(argv);
    }

    // Must stay declared before the two paths below: members are initialised in declaration order,
    // and both are built from this folder.
    TTempFolder player;
    const std::string launcher = player / "launcher";
    const std::string game = player / "game";
};

TEST_F(LauncherWindow, UpdatesThenStartsTheGameAndRelaysItsOutput) {
    TTestSite site;
    const std::string manifest = site.Publish(RELEASE, "bin/game");
    auto program = Start(site, {"plain", "two words", "say \"hi\""});
    TProgramResult result = program->Finish(60s);

    // The game script exits with 3, so a 0 here shows that the game's status is not passed on.
    EXPECT_EQ(result.status, 0) << result.error;
    // The 0xFF byte is expected back as EF BF BD, the UTF-8 form of the replacement character
    // U+FFFD; both kinds of line end arrive unchanged.
    for (const char* expected : {"line one\n", "line two\r\n", "bad \xEF\xBF\xBD byte\n", "error line\n",
                                        "[plain]\n[two words]\n[say \"hi\"]\n"}) {
        EXPECT_NE(result.output.find(expected), std::string::npos) << expected << " in\n" << result.output;
    }
    // The drawing library's own informational lines reach standard output, in
    // order with the rest: the window is closed before the game starts.
    const std::size_t closed = result.output.find("INFO: Window closed successfully\n");
    EXPECT_NE(closed, std::string::npos) << result.output;
    // A missing "line one" would give npos, the largest value, and pass this comparison; the loop
    // above is what catches that case.
    EXPECT_LT(closed, result.output.find("line one\n"));
    EXPECT_EQ(ReadFileBytes(game + "/manifest.json"), manifest);
    for (const auto& [path, content] : RELEASE) EXPECT_EQ(ReadFileBytes(game + "/" + path), content) << path;
}

TEST_F(LauncherWindow, TryAgainAfterTheSiteWasMended) {
    TTestSite site;
    // Nothing is published yet, so the first attempt has to fail. Waiting for the message before
    // publishing keeps that attempt from succeeding and the key from arriving too early.
    auto program = Start(site);
    ASSERT_TRUE(program->WaitForOutput("HTTP response code said error.\n", 30s)) << program->Output();
    site.Publish(RELEASE, "bin/game");
    PressKeys({"Return"});
    TProgramResult result = program->Finish(60s);

    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_NE(result.output.find("line one\n"), std::string::npos) << result.output;
    EXPECT_EQ(ReadFileBytes(game + "/readme.txt"), "Project Tarn\n");
}

TEST_F(LauncherWindow, CloseOrEscapeOnTheFailurePageEndsWithoutTheGame) {
    // Return alone takes the first choice, try again, so Down is needed to reach close. Both
    // rounds share one player folder, and the check at the end of each also shows that the next
    // starts without a game.
    for (const std::vector<std::string>& keys : {std::vector<std::string>{"Down", "Return"},
                                                 std::vector<std::string>{"Escape"}}) {
        TTestSite site;
        auto program = Start(site);
        ASSERT_TRUE(program->WaitForOutput("HTTP response code said error.\n", 30s)) << program->Output();
        site.Publish(RELEASE, "bin/game");  // a retry now would succeed
        PressKeys(keys);
        TProgramResult result = program->Finish(30s);
        EXPECT_EQ(result.status, 0) << keys.front();
        EXPECT_EQ(result.output.find("line one"), std::string::npos) << keys.front();
        EXPECT_FALSE(Exists(game + "/bin/game")) << keys.front();
    }
}

TEST_F(LauncherWindow, ClosingTheWindowDuringADownloadEndsPromptly) {
    TTestSite site;
    site.Publish({{"bin/game", GAME_SCRIPT}, {"data/big.pak", std::string(4000000, 'B')}}, "bin/game");
    site.Script("/linux/data/big.pak", TSiteBehaviour::Trickle(20000));
    auto program = Start(site);
    // Leaves the launcher time to open its window and get into the slowed download before the key
    // is sent.
    std::this_thread::sleep_for(1s);
    PressKeys({"Escape"});
    auto pressed = std::chrono::steady_clock::now();
    TProgramResult result = program->Finish(20s);

    EXPECT_EQ(result.status, 0) << result.error;
    // The limit given to Finish is longer than this bound, so an end after, say, 12 seconds is
    // still measured and reported here.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 10s);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.output.find("line one"), std::string::npos);
    EXPECT_FALSE(Exists(game + "/data/big.pak"));
    EXPECT_FALSE(Exists(game + "/manifest.json"));
}

TEST_F(LauncherWindow, AStartProgramThatCannotRunEndsWithItsMessage) {
    TTestSite site;
    // Neither a binary nor a script with a "#!" line, so the system refuses to execute it although
    // the update installs it like any other file.
    const std::map<std::string, std::string> release = {{"bin/game", "this is no program\n"},
                                                        {"readme.txt", "Project Tarn\n"}};
    site.Publish(release, "bin/game");
    TProgramResult result = Start(site)->Finish(60s);

    EXPECT_EQ(result.error, "Cannot start bin/game");
    EXPECT_EQ(result.status, 255);
    // The failed start leaves the installed files in place.
    EXPECT_EQ(ReadFileBytes(game + "/readme.txt"), "Project Tarn\n");
    EXPECT_EQ(ReadFileBytes(game + "/bin/game"), "this is no program\n");
}

// The game's command line cannot carry a quote in the program's path: the
// launcher in player/Q"y would, split at the quote, start player/Qy/game/bin/game.
TEST_F(LauncherWindow, AQuoteInTheLaunchersFolderStartsNoOtherProgram) {
    const std::string quoted = player / "Q\"y";
    const std::string decoy = player / "Qy/game/bin/game";
    fs::create_directories(quoted);
    fs::copy_file(TARN_TEST_LAUNCHER_PATH, quoted + "/launcher");
    // The decoy has to be a working, executable script: if it could not run, its missing output
    // would prove nothing.
    WriteFileBytes(decoy, "#!/bin/sh\necho decoy\n");
    fs::permissions(decoy, fs::perms::owner_all);
    TTestSite site;
    const std::string manifest = site.Publish(RELEASE, "bin/game");
    // Started directly because Start would run the copy in the unquoted player folder.
    TProgramResult result = TRunningProgram({quoted + "/launcher", "--from", site.BaseUrl()}).Finish(60s);

    EXPECT_EQ(result.error, "Cannot start bin/game");
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.output.find("decoy"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("line one"), std::string::npos) << result.output;
    // Shows that the error came from starting the game, not from a failed download.
    EXPECT_EQ(ReadFileBytes(quoted + "/game/manifest.json"), manifest) << "the update itself succeeded";
}

// A release whose game checks, when it starts, that every other file of the
// release is there in full, and says so.
std::map<std::string, std::string> SelfCheckingRelease() {
    // Six files of 1,500,000 bytes each, data/a.pak filled with 'a' up to data/f.pak filled with
    // 'f', so that a file that is cut short or swapped changes its sum.
    std::map<std::string, std::string> release;
    std::string sums;
    for (char name = 'a'; name <= 'f'; ++name) {
        const std::string path = std::string("data/") + name + ".pak";
        release[path] = std::string(1500000, name);
        // The line format that sha256sum -c reads: the hash, two spaces, the path.
        sums += TUpdater::Sha256(release[path]) + "  " + path + "\n";
    }
    release["release.sha256"] = sums;
    // The script first moves from bin up to the game folder, where the listed relative paths
    // resolve. The && chain prints "whole release" only if every sum matches.
    release["bin/game"] =
        "#!/bin/sh\n"
        "cd \"$(dirname \"$0\")/..\" && sha256sum --quiet -c release.sha256 && echo 'whole release'\n";
    return release;
}

// Two launchers started at once on one game folder (a double click twice):
// the site answers both manifest requests together, so both attempts reach
// the game folder at the same moment.
TEST_F(LauncherWindow, TwoLaunchersAtOnceEachStartAGameThatFindsTheWholeRelease) {
    TTestSite site;
    const std::map<std::string, std::string> release = SelfCheckingRelease();
    const std::string manifest = site.Publish(release, "bin/game");
    site.Script("/linux/manifest.json", TSiteBehaviour::Gather(2));
    for (int round = 1; round <= 5; ++round) {
        // Makes every round a first install, so both launchers have all the files to fetch.
        fs::remove_all(game);
        auto one = Start(site);
        auto two = Start(site);
        // Both programs are already running, so waiting for them in turn does not put one after
        // the other.
        for (TRunningProgram* program : {one.get(), two.get()}) {
            TProgramResult result = program->Finish(60s);
            EXPECT_EQ(result.status, 0) << "round " << round << ": " << result.error;
            EXPECT_NE(result.output.find("whole release\n"), std::string::npos)
                << "round " << round << ":\n" << result.output << result.error;
        }
        std::map<std::string, std::string> expected = release;
        // The manifest is installed too but is not part of the release map. With it added,
        // equality also rules out leftover files.
        expected["manifest.json"] = manifest;
        const std::map<std::string, std::string> found = FilesUnder(game);
        std::string names;
        for (const auto& [path, content] : found) names += " " + path;
        // Compares inside EXPECT_TRUE and lists only the names, since EXPECT_EQ would print
        // megabytes of file content on a mismatch.
        EXPECT_TRUE(found == expected) << "round " << round << ", the game folder holds" << names;
    }
}

}  // namespace
