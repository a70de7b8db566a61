// The folder lock of update attempts: an attempt waits, on the progress page,
// while another process holds its game folder, goes on when that holder is
// killed, and two attempts started together on one folder install one
// release between them.
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/updater.h"
#include "platform/folder_lock.h"
#include "tests/support/lock_holder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"
#include "tests/support/update_attempt.h"

namespace {

using namespace std::chrono_literals;
using TContents = std::map<std::string, std::string>;

const std::string START = "bin/game";
const std::string MANIFEST = TUpdater::MANIFEST_NAME;

const TContents RELEASE = {{START, std::string(3000, 'g')},
                           {"data/a.pak", std::string(400000, 'a')},
                           {"data/b.pak", std::string(500000, 'b')},
                           {"data/c.pak", std::string(600000, 'c')}};

class UpdateLock : public TSiteSuite {
protected:
    // Each test serves its release under a platform word of its own.
    static std::string Platform() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }
    static std::string SiteUrl() { return site->BaseUrl() + "/" + Platform(); }
    static std::string SitePath(const std::string& path) { return "/" + Platform() + "/" + path; }
    static std::string Publish() { return site->Publish(RELEASE, START, Platform()); }
    // How often the site was asked for the path of this test's release.
    static int Fetches(const std::string& path) {
        int count = 0;
        for (const std::string& target : site->Requests()) count += target == SitePath(path) ? 1 : 0;
        return count;
    }

    TTempFolder root;
    const std::string game = root / "game";
};

TEST_F(UpdateLock, AttemptWaitsWhileAnotherProcessHoldsTheFolderAndGoesOnWhenItIsKilled) {
    const std::string manifest = Publish();
    TLockHolder holder(game);
    auto updater = TUpdater::Start(SiteUrl(), game);

    // The manifest is fetched before the lock is asked for; from then on the
    // attempt waits, showing the state of an attempt that has just started.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (Fetches(MANIFEST) == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(Fetches(MANIFEST), 1);
    for (int look = 0; look < 20; ++look) {
        std::string failure = "unset";
        std::int32_t done = -1;
        EXPECT_EQ(updater->Progress(failure, done), 0.0F);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(done, 0);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_FALSE(Exists(game)) << "nothing may touch the game folder while another holds it";
    EXPECT_EQ(Fetches(START), 0);

    holder.Kill();
    TAttemptEnd end = RunToEnd(updater);
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.failure, "");
    EXPECT_EQ(end.done, 1);
    EXPECT_EQ(FilesUnder(game), WithManifest(RELEASE, manifest));
}

// The site answers both manifest requests together, so both attempts pass
// their fetch at once; the second then finds the first one's install.
TEST_F(UpdateLock, TwoAttemptsStartedTogetherInstallTheReleaseOnce) {
    const std::string manifest = Publish();
    site->Script(SitePath(MANIFEST), TSiteBehaviour::Gather(2));
    auto first = TUpdater::Start(SiteUrl(), game);
    auto second = TUpdater::Start(SiteUrl(), game);
    const TAttemptEnd ends[] = {RunToEnd(first), RunToEnd(second)};

    for (const TAttemptEnd& end : ends) {
        ASSERT_TRUE(end.finished);
        EXPECT_EQ(end.failure, "");
        EXPECT_EQ(end.done, 1);
    }
    EXPECT_EQ(FilesUnder(game), WithManifest(RELEASE, manifest));
    EXPECT_EQ(Fetches(MANIFEST), 2);
    for (const auto& [path, content] : RELEASE) EXPECT_EQ(Fetches(path), 1) << path << " came more than once";
}

TEST(FolderLock, AddsNoFileAndNeedsNoGameFolder) {
    TTempFolder parent;
    {
        const TFolderLock lock(parent / "game");
        EXPECT_TRUE(lock.Held());
        EXPECT_TRUE(FilesUnder(parent.Path()).empty());
        EXPECT_FALSE(Exists(parent / "game"));
    }
    // Released: another process takes it at once.
    TLockHolder other(parent / "game");
}

// Where the lock cannot be made, the caller goes on without it, at once.
TEST(FolderLock, FolderWithoutAParentGivesNoLockAndNoWait) {
    TTempFolder parent;
    const TFolderLock lock(parent / "missing/game");
    EXPECT_FALSE(lock.Held());
    const TFolderLock again(parent / "missing/game");
    EXPECT_FALSE(again.Held());
}

}  // namespace
