// An attempt killed at any moment, then a fresh attempt: the game folder ends
// up holding exactly the release, as if the killed attempt had never run. The
// attempt to kill runs in a child process: this program, re-run in child mode.
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/updater.h"
#include "tests/support/environment.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"
#include "tests/support/update_attempt.h"

namespace {

using TContents = std::map<std::string, std::string>;

const char* const SITE_VARIABLE = "TARN_CRASH_SITE";
const char* const GAME_VARIABLE = "TARN_CRASH_GAME";
const std::string START = "bin/game";
const std::string PLATFORM = "linux";
constexpr int KILLS = 6;
// Slow enough that the installs take a few seconds in all.
constexpr int BYTES_PER_SECOND = 40000;

std::string Bytes(char seed, std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(seed + i * 7 % 251);
    return bytes;
}

const TContents OLD_RELEASE = {{START, "old game"},       {"data/kept.bin", Bytes('k', 3000)},
                               {"data/a.bin", "old a"},   {"dropped/one.bin", "one"},
                               {"dropped/two.bin", "two"}, {"z-dropped.bin", "z"}};

const TContents NEW_RELEASE = {{START, Bytes('g', 3000)},         {"data/kept.bin", Bytes('k', 3000)},
                               {"data/a.bin", Bytes('a', 3000)},  {"data/b.bin", Bytes('b', 3000)},
                               {"data/c/d.bin", Bytes('d', 3000)}, {"e.bin", Bytes('e', 3000)},
                               {"f.bin", Bytes('f', 3000)}};

// The entries that a killed attempt had already brought to their new form.
int Updated(const TContents& left) {
    int updated = 0;
    for (const auto& [path, content] : NEW_RELEASE) {
        const bool changed = OLD_RELEASE.count(path) == 0 || OLD_RELEASE.at(path) != content;
        const auto found = left.find(path);
        if (changed && found != left.end() && found->second == content) ++updated;
    }
    return updated;
}

// The child: one attempt to its end; the parent kills it on the way.
TEST(UpdateCrash, DISABLED_ChildAttempt) {
    const char* site = std::getenv(SITE_VARIABLE);
    const char* game = std::getenv(GAME_VARIABLE);
    if (!site || !game) GTEST_SKIP() << "runs only as the child of KilledAttemptThenFreshAttemptLeavesTheRelease";
    RegisterTestCertificates();
    UpdaterFileInit();
    TAttemptEnd end = RunToEnd(TUpdater::Start(site, game));
    EXPECT_EQ(end.done, 1) << end.failure;
}

// This program run again in child mode, killed at once when it is dropped
// (SIGKILL on Linux, TerminateProcess on Windows).
class TChildAttempt {
public:
    TChildAttempt(const std::string& site, const std::string& game) {
        TScopedVariable siteVariable(SITE_VARIABLE, site);
        TScopedVariable gameVariable(GAME_VARIABLE, game);
        child = std::make_unique<TRunningProgram>(std::vector<std::string>{
            ThisProgramPath(), "--gtest_filter=UpdateCrash.DISABLED_ChildAttempt", "--gtest_also_run_disabled_tests"});
    }
    // The exit status as a shell sees it.
    int Wait() { return child->Finish(std::chrono::minutes(10)).status; }
    void Kill() { child.reset(); }

private:
    std::unique_ptr<TRunningProgram> child;
};

class UpdateCrashTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterTestCertificates();
        UpdaterFileInit();
        manifest = site.Publish(NEW_RELEASE, START, PLATFORM);
        installedManifest = site.Publish(OLD_RELEASE, START, "installed");
    }

    std::string SiteUrl() const { return site.BaseUrl() + "/" + PLATFORM; }

    // A game folder holding the old release as a finished update left it.
    std::string OldGame(const TTempFolder& root) const {
        const std::string game = root / "game";
        for (const auto& [path, content] : OLD_RELEASE) WriteFileBytes(game + "/" + path, content);
        WriteFileBytes(game + "/" + TUpdater::MANIFEST_NAME, installedManifest);
        return game;
    }

    void SlowDownloads(bool slow) {
        const TSiteBehaviour behaviour = slow ? TSiteBehaviour::Trickle(BYTES_PER_SECOND) : TSiteBehaviour{};
        for (const auto& [path, content] : NEW_RELEASE) site.Script("/" + PLATFORM + "/" + path, behaviour);
    }

    TContents Expected() const {
        TContents expected = NEW_RELEASE;
        expected[TUpdater::MANIFEST_NAME] = manifest;
        return expected;
    }

    TTestSite site;
    std::string manifest;
    std::string installedManifest;
};

TEST_F(UpdateCrashTest, KilledAttemptThenFreshAttemptLeavesTheRelease) {
    SlowDownloads(true);
    // One uninterrupted attempt tells how long a whole one takes here.
    std::chrono::steady_clock::duration whole;
    {
        TTempFolder root;
        const std::string game = OldGame(root);
        const auto begin = std::chrono::steady_clock::now();
        TChildAttempt child(SiteUrl(), game);
        ASSERT_EQ(child.Wait(), 0) << "the child attempt must succeed when left alone";
        whole = std::chrono::steady_clock::now() - begin;
        ASSERT_EQ(FilesUnder(game), Expected());
    }

    std::mt19937 random(std::random_device{}());
    int killedMidway = 0;
    for (int kill = 1; kill <= KILLS; ++kill) {
        // Spread over the whole attempt, each moment shifted at random within its slot.
        std::uniform_real_distribution<double> slot(kill - 0.5, kill + 0.5);
        const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(whole * slot(random) / (KILLS + 1));
        SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " ms");
        TTempFolder root;
        const std::string game = OldGame(root);
        SlowDownloads(true);
        {
            TChildAttempt child(SiteUrl(), game);
            std::this_thread::sleep_for(delay);
            child.Kill();
        }
        const TContents left = FilesUnder(game);
        killedMidway += Updated(left) > 0 && left != Expected() ? 1 : 0;

        SlowDownloads(false);
        TAttemptEnd end = RunToEnd(TUpdater::Start(SiteUrl(), game));
        ASSERT_TRUE(end.finished);
        EXPECT_EQ(end.failure, "");
        EXPECT_EQ(end.done, 1);
        EXPECT_EQ(FilesUnder(game), Expected());
    }
    EXPECT_GT(killedMidway, 0) << "no kill came while the files were being installed";
}

}  // namespace
