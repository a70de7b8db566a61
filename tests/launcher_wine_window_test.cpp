// The whole Windows launcher as a player meets it, driven from the Linux side:
// the Windows build's launcher (built to trust only the test authority) under
// Wine in a real window on Xvfb, real key presses, a real local HTTPS update
// site addressed by name, and the Windows test game as the release's start
// program. The Windows build is the one named at configure time by
// TARN_WINDOWS_BUILD; without it every case skips.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/key_presses.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_program.h"
#include "tests/support/test_site.h"
#include "tests/support/update_attempt.h"
#include "tests/support/wine_prefix.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string WINDOWS_BUILD = TARN_WINDOWS_BUILD;
const std::string START = "bin/game.exe";
const std::string FAILURE_LINE = "HTTP response code said error.\r\n";
// The drawing library's last line, written as the window has closed.
const std::string WINDOW_CLOSED = "INFO: Window closed successfully\r\n";

using TRelease = std::map<std::string, std::string>;

// The folder of a test of the Windows build; an absent file is an empty path.
std::string WindowsBuildFile(const std::string& relative) {
    if (WINDOWS_BUILD.empty() || !Exists(WINDOWS_BUILD + "/" + relative)) return "";
    return WINDOWS_BUILD + "/" + relative;
}

// A path of this machine as the Windows side names it.
std::string OnDriveZ(const std::string& path) {
    return "Z:" + path;
}

// Waits until the site was asked for the target.
bool WaitForRequest(const TTestSite& site, const std::string& target, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::string> requests = site.Requests();
        if (std::find(requests.begin(), requests.end(), target) != requests.end()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// A player's folder with the Windows launcher in it, in one Wine prefix for
// the whole program; the game folder lands beside the launcher.
class LauncherUnderWine : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (WindowsBuildFile("tests/launcher_test_ca.exe").empty() || WindowsBuildFile("tests/windows_game.exe").empty()) {
            return;
        }
        wine = new TWinePrefix();
        authority = new TTestAuthority(TTestAuthority::InFolder(WINDOWS_BUILD + "/test-ca"));
        gameBytes = new std::string(ReadFileBytes(WindowsBuildFile("tests/windows_game.exe")));
    }

    static void TearDownTestSuite() {
        delete gameBytes;
        delete authority;
        delete wine;
        gameBytes = nullptr;
        authority = nullptr;
        wine = nullptr;
    }

    void SetUp() override {
        if (!wine) {
            GTEST_SKIP() << "no Windows build: configure with -DTARN_WINDOWS_BUILD=FOLDER, a build folder made by "
                            "scripts/test-windows.sh (it needs tests/launcher_test_ca.exe and tests/windows_game.exe)";
        }
        fs::copy_file(WindowsBuildFile("tests/launcher_test_ca.exe"), launcher);
    }

    // The release's start program: the test game doing the steps.
    static TRelease Game(const TTestProgram& steps, TRelease release = {}) {
        release[START] = *gameBytes;
        release[START + ".steps"] = steps.WindowsSteps();
        return release;
    }

    static std::unique_ptr<TTestSite> Site() {
        return std::make_unique<TTestSite>(*authority);
    }

    std::unique_ptr<TRunningProgram> Start(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv = {launcher};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return std::make_unique<TRunningProgram>(TWinePrefix::Command(argv));
    }

    std::unique_ptr<TRunningProgram> Start(const TTestSite& site, std::vector<std::string> arguments = {}) const {
        arguments.insert(arguments.begin(), {"--from", site.BaseUrl()});
        return Start(arguments);
    }

    // What reached standard output after the window had closed: the game's relayed output.
    static std::string Relayed(const TProgramResult& result) {
        std::size_t closed = result.output.find(WINDOW_CLOSED);
        if (closed == std::string::npos) return "(the window never closed)";
        return result.output.substr(closed + WINDOW_CLOSED.size());
    }

    static inline TWinePrefix* wine = nullptr;
    static inline TTestAuthority* authority = nullptr;
    static inline std::string* gameBytes = nullptr;

    TTempFolder player;
    const std::string launcher = player / "launcher.exe";
    const std::string game = player / "game";
};

TEST_F(LauncherUnderWine, FirstInstallFetchesTheWindowsReleaseThenRelaysTheGamesOutput) {
    auto site = Site();
    // Standard error written just before standard output is still copied after
    // it: both wait for the same poll.
    const TTestProgram steps = TTestProgram()
                                   .Out("line one\n")
                                   .Out("line two\r\n")
                                   .Out("bad \xFF byte\n")
                                   .Err("second\n")
                                   .Out("first\n")
                                   .Sleep(300)
                                   .Out("last line")
                                   .Exit(3);
    const TRelease release = Game(steps, {{"data/levels/one.pak", std::string(300000, 'L')},
                                          {"readme.txt", "Project Tarn\n"}});
    std::string manifest = site->Publish(release, START, "windows");
    // Text beyond ASCII and CR LF line ends, to be stored as they came.
    manifest.insert(1, "\"note\": \"caf\xC3\xA9 \xF0\x9F\x8E\xAE\",\r\n");
    WriteFileBytes(site->Root() + "/windows/manifest.json", manifest);
    TProgramResult result = Start(*site)->Finish(60s);

    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(Relayed(result), "line one\nline two\r\nbad \xEF\xBF\xBD byte\nfirst\nsecond\nlast line") << result.output;
    EXPECT_EQ(site->Requests().front(), "/windows/manifest.json");
    EXPECT_EQ(FilesUnder(game), WithManifest(release, manifest)) << "the manifest byte for byte, no part file";
}

TEST_F(LauncherUnderWine, TheGameReadsItsArgumentsFromItsWideCommandLineExactly) {
    const std::vector<std::string> arguments = {
        "plain", "two words", "", "say \"hi\"", "C:\\path\\", "a\\\\\"b", "a\\b", "tab\there",
        "caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80",
    };
    auto site = Site();
    site->Publish(Game(TTestProgram().Arguments()), START, "windows");
    // A later "--from" wins: the first names a port where nothing listens.
    std::vector<std::string> argv = {"--from", "https://localhost:1"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.insert(argv.end(), {"--from", site->BaseUrl()});
    TProgramResult result = Start(argv)->Finish(60s);

    std::string expected;
    for (const std::string& argument : arguments) expected += argument + '\0';
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(Relayed(result), expected) << result.output;
}

TEST_F(LauncherUnderWine, AnUpdateChangesAddsAndDropsFiles) {
    auto site = Site();
    site->Publish(Game(TTestProgram().Out("old release"), {{"data/kept.pak", "kept"},
                                                           {"data/changed.pak", "before"},
                                                           {"data/dropped.pak", "dropped"}}),
                  START, "windows");
    ASSERT_EQ(Relayed(Start(*site)->Finish(60s)), "old release");
    const std::size_t firstRequests = site->Requests().size();
    const TRelease next = Game(TTestProgram().Out("new release"),
                               {{"data/kept.pak", "kept"}, {"data/changed.pak", "after"}, {"data/added.pak", "added"}});
    const std::string manifest = site->Publish(next, START, "windows");
    fs::remove(site->Root() + "/windows/data/dropped.pak");
    TProgramResult result = Start(*site)->Finish(60s);

    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(Relayed(result), "new release");
    const std::vector<std::string> requests = site->Requests();
    EXPECT_EQ(std::vector<std::string>(requests.begin() + firstRequests, requests.end()),
              (std::vector<std::string>{"/windows/manifest.json", "/windows/bin/game.exe.steps",
                                        "/windows/data/added.pak", "/windows/data/changed.pak"}));
    EXPECT_EQ(FilesUnder(game), WithManifest(next, manifest)) << "changed, added, the dropped file gone";
}

TEST_F(LauncherUnderWine, AFailureIsOneLineThenTryAgainAfterTheSiteWasMended) {
    auto site = Site();
    auto program = Start(*site);
    ASSERT_TRUE(program->WaitForOutput(FAILURE_LINE, 60s)) << program->Output();
    // One line of its own, after the drawing library's lines.
    EXPECT_NE(program->Output().find("\r\n" + FAILURE_LINE), std::string::npos) << program->Output();
    site->Publish(Game(TTestProgram().Out("playing")), START, "windows");
    PressKeys({"Return"});
    TProgramResult result = program->Finish(60s);

    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(Relayed(result), "playing");
    EXPECT_EQ(result.output.find(FAILURE_LINE), result.output.rfind(FAILURE_LINE)) << "printed once";
}

TEST_F(LauncherUnderWine, CloseOrEscapeOnTheFailurePageEndsWithoutTheGame) {
    for (const std::vector<std::string>& keys : {std::vector<std::string>{"Down", "Return"},
                                                 std::vector<std::string>{"Escape"}}) {
        auto site = Site();
        auto program = Start(*site);
        ASSERT_TRUE(program->WaitForOutput(FAILURE_LINE, 60s)) << program->Output();
        site->Publish(Game(TTestProgram().Out("playing")), START, "windows");  // a retry now would succeed
        PressKeys(keys);
        TProgramResult result = program->Finish(30s);

        EXPECT_EQ(result.status, 0) << keys.front();
        EXPECT_EQ(result.error, "") << keys.front();
        EXPECT_EQ(result.output.find("playing"), std::string::npos) << keys.front();
        EXPECT_EQ(FilesUnder(game), TRelease{}) << keys.front();
    }
}

TEST_F(LauncherUnderWine, EscapeDuringASlowDownloadEndsPromptlyWithoutTheGame) {
    auto site = Site();
    site->Publish(Game(TTestProgram().Out("playing"), {{"data/big.pak", std::string(4000000, 'B')}}), START,
                  "windows");
    site->Script("/windows/data/big.pak", TSiteBehaviour::Trickle(20000));
    auto program = Start(*site);
    ASSERT_TRUE(WaitForRequest(*site, "/windows/data/big.pak", 60s)) << program->Output();
    PressKeys({"Escape"});
    auto pressed = std::chrono::steady_clock::now();
    TProgramResult result = program->Finish(20s);

    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 10s);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.output.find("playing"), std::string::npos);
    EXPECT_FALSE(Exists(game + "/data/big.pak"));
    EXPECT_FALSE(Exists(game + "/data/big.pak.part"));
    EXPECT_FALSE(Exists(game + "/manifest.json"));
}

TEST_F(LauncherUnderWine, AnInstalledFileHeldOpenByAnotherProgramIsNotReplaced) {
    auto site = Site();
    const std::string oldManifest =
        site->Publish(Game(TTestProgram(), {{"data/level.pak", "old level"}}), START, "windows");
    ASSERT_EQ(Start(*site)->Finish(60s).status, 0);
    // Another Windows program holds the installed file open without delete sharing.
    TTempFolder holderFolder;
    const std::string holder = holderFolder / "holder.exe";
    WriteFileBytes(holder, *gameBytes);
    WriteFileBytes(holder + ".steps",
                   TTestProgram().Hold(OnDriveZ(game + "/data/level.pak")).Out("holding").Sleep(120000).WindowsSteps());
    auto holding = std::make_unique<TRunningProgram>(TWinePrefix::Command({holder}));
    ASSERT_TRUE(holding->WaitForOutput("holding", 30s)) << holding->Output();
    site->Publish(Game(TTestProgram(), {{"data/level.pak", "new level"}}), START, "windows");
    auto program = Start(*site);

    const std::string target = OnDriveZ(game + "/data/level.pak");
    EXPECT_TRUE(program->WaitForOutput("Cannot replace " + target + ", which may be in use\r\n", 60s))
        << program->Output();
    EXPECT_EQ(ReadFileBytes(game + "/data/level.pak"), "old level");
    EXPECT_EQ(ReadFileBytes(game + "/data/level.pak.part"), "new level");
    EXPECT_EQ(ReadFileBytes(game + "/manifest.json"), oldManifest);
    // Wine's desktop process, which the launcher may have started, holds the
    // launcher's output open while any program runs on the desktop.
    holding.reset();
    PressKeys({"Escape"});
    TProgramResult result = program->Finish(30s);
    EXPECT_EQ(result.status, 0) << result.output;
}

TEST_F(LauncherUnderWine, AStartProgramThatCannotStartEndsWithItsMessage) {
    auto site = Site();
    const TRelease release = {{START, "this is no program\n"}, {"readme.txt", "Project Tarn\n"}};
    const std::string manifest = site->Publish(release, START, "windows");
    TProgramResult result = Start(*site)->Finish(60s);

    EXPECT_EQ(result.error, "Cannot start " + START);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(ReadFileBytes(game + "/" + START), "this is no program\n");
    EXPECT_EQ(ReadFileBytes(game + "/readme.txt"), "Project Tarn\n");
    EXPECT_EQ(ReadFileBytes(game + "/manifest.json"), manifest);
}

TEST_F(LauncherUnderWine, AFromWithoutValueEndsBeforeTheWindowOpens) {
    TProgramResult result = Start({"an argument", "--from"})->Finish(60s);

    EXPECT_EQ(result.error, "--from needs the URL of an update site");
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.output, "") << "no window, so none of the drawing library's lines";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(player.Path())) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"launcher.exe"});
}

}  // namespace
