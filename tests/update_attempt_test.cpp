// Whole update attempts driven through Start and Progress against a local
// HTTPS site: what the game folder holds afterwards, the progress numbers on
// the way and at the end, and the one failure line on standard output.
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/updater.h"
#include "platform/console.h"
#include "tests/support/captured_output.h"
#include "tests/support/fat_volume.h"
#include "tests/support/environment.h"
#include "tests/support/pinned_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"
#include "tests/support/update_attempt.h"
#include "tests/support/unprivileged.h"

namespace {

using TContents = std::map<std::string, std::string>;

const std::string START = "bin/game";
const std::string MANIFEST = TUpdater::MANIFEST_NAME;

// The release before the update: what the game folder holds at the start.
const TContents OLD_RELEASE = {
    {START, "old game"}, {"a.dat", "old a"}, {"dropped.dat", "dropped"}, {"sub/dropped.dat", "dropped too"}};

// Five entries that all differ from the old release, of different sizes, so
// that every share of the total is distinct.
const TContents NEW_RELEASE = {
    {"a.dat", std::string(100, 'a')}, {"b.dat", std::string(200, 'b')}, {"bin/game", std::string(300, 'g')},
    {"c.dat", std::string(400, 'c')}, {"d.dat", std::string(500, 'd')}};
constexpr double NEW_TOTAL = 1500;

class UpdateAttempt : public TSiteSuite {
protected:
    // Each test serves its release under a platform word of its own.
    static std::string Platform() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }
    // "/" + platform + "/", the start of every request path of the test's release.
    static std::string ReleasePrefix() {
        std::string prefix(1, '/');
        prefix.append(Platform()).append(1, '/');
        return prefix;
    }
    static std::string SiteUrl() { return site->BaseUrl() + "/" + Platform(); }
    static std::string SitePath(const std::string& path) { return ReleasePrefix() + path; }
    static std::string Publish(const TContents& release) { return site->Publish(release, START, Platform()); }
    // Replaces one file of the published release, leaving its manifest as it is.
    static void Tamper(const std::string& path, const std::string& bytes) {
        WriteFileBytes(site->Root() + SitePath(path), bytes);
    }
    // The requests for this test's release (the site serves every test).
    static std::vector<std::string> Requests() {
        std::vector<std::string> mine;
        for (const std::string& target : site->Requests()) {
            if (target.rfind(ReleasePrefix(), 0) == 0) mine.push_back(target);
        }
        return mine;
    }

    std::string Game() const { return root / "game"; }
    std::string Place(const std::string& path) const { return Game() + "/" + path; }

    // Lays the release out in the game folder as a finished update leaves it;
    // gives the installed manifest's text.
    std::string LayOut(const TContents& release) const { return LayOut(release, Game()); }
    static std::string LayOut(const TContents& release, const std::string& game) {
        const std::string text = site->Publish(release, START, Platform() + "-installed");
        for (const auto& [path, content] : release) WriteFileBytes(game + "/" + path, content);
        WriteFileBytes(game + "/" + MANIFEST, text);
        return text;
    }

    // Starts an attempt whose manifest is held up after a few bytes, so that
    // the first look at its progress certainly comes before any work.
    static std::shared_ptr<TUpdater> StartHeldUp(const std::string& game) {
        site->Script(SitePath(MANIFEST), TSiteBehaviour::Stall(5, 1));
        auto updater = TUpdater::Start(SiteUrl(), game);
        std::string failure = "unset";
        std::int32_t done = -1;
        EXPECT_EQ(updater->Progress(failure, done), 0.0F);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(done, 0);
        return updater;
    }

    // One whole attempt with its standard output; checks that the final state repeats.
    TAttemptEnd Attempt(std::string& printed) {
        TCapturedOutput output;
        auto updater = TUpdater::Start(SiteUrl(), Game());
        TAttemptEnd end = RunToEnd(updater, &output);
        output.Stop();
        printed = output.Text();
        EXPECT_TRUE(end.finished) << "the attempt did not end within a minute";
        for (int again = 0; again < 3; ++again) {
            std::string failure;
            std::int32_t done = -1;
            EXPECT_EQ(updater->Progress(failure, done), end.fraction);
            EXPECT_EQ(failure, end.failure);
            EXPECT_EQ(done, end.done);
        }
        return end;
    }

    // An attempt that must fail with the message, printed once as a line before Progress showed it.
    TAttemptEnd ExpectFailure(const std::string& message) {
        std::string printed;
        TAttemptEnd end = Attempt(printed);
        EXPECT_EQ(end.failure, message);
        EXPECT_EQ(end.done, 0);
        EXPECT_EQ(end.outputAtFailure, message + LINE_END) << "the line comes before the text is published";
        EXPECT_EQ(printed, message + LINE_END);
        return end;
    }

    TTempFolder root;
};

TEST_F(UpdateAttempt, ProgressStartsEmptyAndAFullUpdateEndsDone) {
    const std::string manifest = Publish(NEW_RELEASE);
    LayOut(OLD_RELEASE);

    TCapturedOutput output;
    auto updater = StartHeldUp(Game());
    TAttemptEnd end = RunToEnd(updater, &output);
    output.Stop();

    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.failure, "");
    EXPECT_EQ(end.done, 1);
    EXPECT_EQ(end.fraction, 1.0F);
    EXPECT_EQ(output.Text(), "");
    EXPECT_EQ(updater->latest->start, START);
    EXPECT_EQ(updater->latest->text, manifest);
    EXPECT_EQ(FilesUnder(Game()), WithManifest(NEW_RELEASE, manifest));
    for (std::size_t i = 1; i < end.fractions.size(); ++i) EXPECT_LE(end.fractions[i - 1], end.fractions[i]);
}

TEST_F(UpdateAttempt, NothingNeededKeepsTheFractionAtZeroAndStillStoresTheManifest) {
    const std::string manifest = Publish(NEW_RELEASE);
    LayOut(NEW_RELEASE);
    // The same release, recorded in another layout of the same entries.
    WriteFileBytes(Place(MANIFEST), " " + manifest);

    std::string printed;
    TAttemptEnd end = Attempt(printed);

    EXPECT_EQ(end.failure, "");
    EXPECT_EQ(end.done, 1);
    EXPECT_EQ(end.fractions, std::vector<float>{0.0F}) << "the total stays 0 throughout";
    EXPECT_EQ(printed, "");
    EXPECT_EQ(Requests(), std::vector<std::string>{SitePath(MANIFEST)}) << "nothing is downloaded";
    EXPECT_EQ(FilesUnder(Game()), WithManifest(NEW_RELEASE, manifest));
}

// An unreadable installed manifest costs downloads, never the attempt: every
// entry comes again, and the new manifest takes the broken one's place.
TEST_F(UpdateAttempt, UnreadableInstalledManifestIsANoticeAndTheAttemptGoesOn) {
    const std::string manifest = Publish(NEW_RELEASE);
    LayOut(NEW_RELEASE);
    WriteFileBytes(Place(MANIFEST), "{ cut off");

    std::string printed;
    TAttemptEnd end = Attempt(printed);

    EXPECT_EQ(end.failure, "");
    EXPECT_EQ(end.done, 1);
    EXPECT_EQ(printed, "The installed manifest cannot be read, so every file is checked again: "
                       "The update site sent a manifest that is not a JSON object" + std::string(LINE_END));
    EXPECT_EQ(Requests().size(), NEW_RELEASE.size() + 1) << "the manifest and every entry";
    EXPECT_EQ(FilesUnder(Game()), WithManifest(NEW_RELEASE, manifest));
}

TEST_F(UpdateAttempt, EmptyFilesInstallWithTheFractionAtZero) {
    const TContents release = {{START, ""}, {"empty.dat", ""}};
    const std::string manifest = Publish(release);

    std::string printed;
    TAttemptEnd end = Attempt(printed);

    EXPECT_EQ(end.done, 1);
    EXPECT_EQ(end.fractions, std::vector<float>{0.0F});
    EXPECT_EQ(FilesUnder(Game()), WithManifest(release, manifest));
}

TEST_F(UpdateAttempt, DamagedThirdEntryStopsAfterTheFirstTwoAndANewAttemptStartsAfresh) {
    Publish(NEW_RELEASE);
    Tamper("bin/game", std::string(300, 'x'));
    const std::string installed = LayOut(OLD_RELEASE);

    TAttemptEnd end = ExpectFailure("The download of bin/game is damaged");

    EXPECT_EQ(end.fraction, static_cast<float>(300 / NEW_TOTAL)) << "the share of a.dat and b.dat";
    TContents expected = WithManifest(OLD_RELEASE, installed);
    expected["a.dat"] = NEW_RELEASE.at("a.dat");
    expected["b.dat"] = NEW_RELEASE.at("b.dat");
    EXPECT_EQ(FilesUnder(Game()), expected) << "dropped files and the installed manifest stay";

    // Try again: a new updater, which knows nothing of the old one's progress.
    const std::string manifest = Publish(NEW_RELEASE);
    TCapturedOutput output;
    auto retry = StartHeldUp(Game());
    TAttemptEnd second = RunToEnd(retry, &output);
    output.Stop();
    EXPECT_EQ(second.done, 1);
    EXPECT_EQ(second.failure, "");
    EXPECT_EQ(FilesUnder(Game()), WithManifest(NEW_RELEASE, manifest));
    // The installed manifest never recorded a.dat's new form, so it came again.
    std::size_t fetchesOfA = 0;
    for (const std::string& target : Requests()) fetchesOfA += target == SitePath("a.dat") ? 1 : 0;
    EXPECT_EQ(fetchesOfA, 2U);
}

// FAT has neither no-replace renames nor hard links: installed files are
// still replaced, dropped ones removed and the manifest stored.
TEST_F(UpdateAttempt, AFullUpdateOnAFatVolume) {
    TFatVolume volume;
    if (volume.Path().empty()) GTEST_SKIP() << "no FAT volume: " << volume.Problem();
    const std::string game = volume.Path() + "/game";
    const std::string manifest = Publish(NEW_RELEASE);
    LayOut(OLD_RELEASE, game);

    TCapturedOutput output;
    TAttemptEnd end = RunToEnd(TUpdater::Start(SiteUrl(), game), &output);
    output.Stop();

    EXPECT_EQ(end.failure, "");
    EXPECT_EQ(end.done, 1);
    EXPECT_EQ(output.Text(), "");
    EXPECT_EQ(FilesUnder(game), WithManifest(NEW_RELEASE, manifest));
}

TEST_F(UpdateAttempt, ManifestThatCannotBeFetchedTouchesNothing) {
    Publish(NEW_RELEASE);
    site->Script(SitePath(MANIFEST), TSiteBehaviour::Status(404));
    const std::string installed = LayOut(OLD_RELEASE);

    TAttemptEnd end = ExpectFailure("HTTP response code said error.");

    EXPECT_EQ(end.fraction, 0.0F);
    EXPECT_EQ(FilesUnder(Game()), WithManifest(OLD_RELEASE, installed));
}

TEST_F(UpdateAttempt, BrokenManifestTouchesNothing) {
    Publish(NEW_RELEASE);
    Tamper(MANIFEST, "{\"start\": \"bin/game\", \"files\": [{\"path\": \"a.dat\", \"size\": 100, \"sha256\": \"" +
                         std::string(64, 'a') + "\"}]}");
    const std::string installed = LayOut(OLD_RELEASE);

    ExpectFailure("The manifest does not hold the program it starts");

    EXPECT_EQ(FilesUnder(Game()), WithManifest(OLD_RELEASE, installed));
    EXPECT_EQ(Requests(), std::vector<std::string>{SitePath(MANIFEST)});
}

// Sizes up to the largest 64-bit value are valid; their total must not overflow.
TEST_F(UpdateAttempt, HugeSizesFailTheSizeTestWithoutOverflowingTheTotal) {
    Publish(NEW_RELEASE);
    const std::string huge = "9223372036854775807";
    Tamper(MANIFEST, "{\"start\": \"bin/game\", \"files\": [{\"path\": \"bin/game\", \"size\": " + huge +
                         ", \"sha256\": \"" + std::string(64, 'a') + "\"}, {\"path\": \"a.dat\", \"size\": " + huge +
                         ", \"sha256\": \"" + std::string(64, 'a') + "\"}]}");
    const std::string installed = LayOut(OLD_RELEASE);

    TAttemptEnd end = ExpectFailure("The download of a.dat is damaged");

    EXPECT_EQ(end.fraction, 0.0F);
    EXPECT_EQ(FilesUnder(Game()), WithManifest(OLD_RELEASE, installed));
}

TEST_F(UpdateAttempt, ManifestThatCannotBeWrittenFailsAfterEverythingElse) {
    Publish(NEW_RELEASE);
    const std::string installed = LayOut(OLD_RELEASE);
    TAttemptEnd end;
    {
        TPinnedFile pinned(Place(MANIFEST));
        if (!pinned.Pinned()) GTEST_SKIP() << pinned.Why();
        end = ExpectFailure("Error writing to stream");
    }

    EXPECT_EQ(end.fraction, 1.0F);
    EXPECT_EQ(FilesUnder(Game()), WithManifest(NEW_RELEASE, installed))
        << "every entry installed, the dropped files gone, the old manifest kept";
}

// Without a thread to run it, the attempt still ends, with a failure the player can retry.
TEST_F(UpdateAttempt, AttemptWithoutAWorkerThreadFailsAtOnce) {
    if (OnWindows()) GTEST_SKIP() << "a Windows process can set no limit on the threads it may start";
    TCapturedOutput output;
    // Root may make threads beyond any limit, so the limit is set for an ordinary user.
    const int result = RunAsNobodyWithoutNewThreads([] {
        auto updater = TUpdater::Start("https://127.0.0.1:1/linux", "/nonexistent/game");
        std::string failure;
        std::int32_t done = -1;
        const float fraction = updater->Progress(failure, done);
        return failure == "The update cannot be started" && done == 0 && fraction == 0.0F ? 0 : 1;
    });
    output.Stop();
    ASSERT_NE(result, CANNOT_DROP) << "cannot limit the threads of an unprivileged user";
    EXPECT_EQ(result, 0) << "Progress must show the failure";
    EXPECT_EQ(output.Text(), std::string("The update cannot be started") + LINE_END);
}

// Printing the line comes first: while standard output is a full pipe, the
// text stays unpublished, and it is published once the line got out.
TEST_F(UpdateAttempt, TheFailureLineIsOutBeforeTheTextIsPublished) {
    TBlockedOutput output;

    const std::string message = "The manifest has no files";
    auto updater = std::make_shared<TUpdater>();
    std::thread failing([&] { updater->Fail(message); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string failure = "unset";
    std::int32_t done = -1;
    updater->Progress(failure, done);
    const std::string whilePrinting = failure;

    const std::string read = output.ReadUntil(message);
    failing.join();
    output.Stop();

    EXPECT_EQ(whilePrinting, "") << "published while the line was still waiting to be written";
    EXPECT_EQ(read.substr(read.find_first_not_of('.')), message + LINE_END);
    updater->Progress(failure, done);
    EXPECT_EQ(failure, message);
}

}  // namespace
