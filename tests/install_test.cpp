// Installation of one file from a real local HTTPS site into a game folder in
// a temporary directory: the tests that guard the disk, the part-file
// protocol with what each failure leaves behind, the count and the run bits.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tomcrypt.h>

#include "engine/curl_easy.h"
#include "engine/updater.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/hex.h"
#include "tests/support/environment.h"
#include "tests/support/pinned_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"

namespace {

namespace fs = std::filesystem;

fs::perms Permissions(const std::string& path) {
    // The status follows links, so the mode is that of the target.
    return fs::status(path).permissions() & fs::perms::mask;
}

// Notes what stands on disk when the hook runs, then does its work.
class TRecordingUpdater : public TUpdater {
public:
    void MakeRunnable(const std::string& path) override {
        runnablePaths.push_back(path);
        // The base method below runs while this lock is held. It must not take the same lock
        // itself, as a std::mutex locked twice by one thread blocks for good.
        std::lock_guard<std::mutex> guard(lock);
        doneAtRunnable = doneBytes;
        TUpdater::MakeRunnable(path);
    }
    std::vector<std::string> runnablePaths;
    // -1 means that the hook has not run, while 0 means that it ran before any byte was counted. A
    // later call overwrites it.
    std::int64_t doneAtRunnable = -1;
};

class InstallTest : public TSiteSuite {
protected:
    void SetUp() override {
        // For example "/EmptyFileIsInstalled". A path of its own for each test keeps its files and
        // scripted answers apart from those of the others on the same site.
        release = std::string("/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        updater->siteUrl = site->BaseUrl() + release;
        // Neither "launcher" nor "game" exists yet. Tests rely on this: a game folder on disk
        // afterwards shows that an install, or the test itself, wrote there.
        updater->folder = temp / "launcher/game";
        updater->OpenConnection();
    }

    // Puts the bytes on the site under the path and gives the matching entry.
    TManifestFile Publish(const std::string& path, const std::string& bytes) {
        WriteFileBytes(site->Root() + release + "/" + path, bytes);
        TManifestFile entry;
        entry.path = path;
        // Size and digest are taken from the bytes, so the entry is valid as it stands; tests that
        // want a rejection change it afterwards.
        entry.size = static_cast<std::int64_t>(bytes.size());
        entry.sha256 = TUpdater::Sha256(bytes);
        return entry;
    }

    std::string Target(const std::string& path) const { return updater->folder + "/" + path; }
    void Script(const std::string& path, const TSiteBehaviour& behaviour) {
        // The same address as in Publish, so the scripted answer applies to the file published
        // under that path.
        site->Script(release + "/" + path, behaviour);
    }

    // The failure text; empty when the install succeeded.
    std::string Install(const TManifestFile& entry) {
        try {
            updater->Install(entry);
            return "";
        } catch (const TFailure& failure) {
            return failure.Message();
        }
    }

    std::int64_t Done() {
        // The same lock under which the recording hook reads the count.
        std::lock_guard<std::mutex> guard(updater->lock);
        return updater->doneBytes;
    }

    TTempFolder temp;
    std::string release;
    std::shared_ptr<TRecordingUpdater> updater = std::make_shared<TRecordingUpdater>();
};

TEST_F(InstallTest, FirstFileMakesTheGameFolderWithItsParentsAndCountsAfterTheMove) {
    TManifestFile entry = Publish("bin/deep/tool", "tool bytes");
    EXPECT_EQ(Install(entry), "");
    EXPECT_EQ(ReadFileBytes(Target("bin/deep/tool")), "tool bytes");
    EXPECT_FALSE(Exists(Target("bin/deep/tool.part")));
    // The hook gets the final name and not the part file's, so it runs on the file in its place.
    EXPECT_EQ(updater->runnablePaths, std::vector<std::string>{Target("bin/deep/tool")});
    // Nothing was counted yet when the hook ran. The 10 bytes of "tool bytes" are added after it,
    // so a file whose move or mode fails is not counted as done.
    EXPECT_EQ(updater->doneAtRunnable, 0);
    EXPECT_EQ(Done(), entry.size);

    TManifestFile second = Publish("bin/deep/data", "more");
    EXPECT_EQ(Install(second), "");
    // The count adds up over files: 10 and then 4 more make 14. The folders are there already this
    // time, which must be no failure.
    EXPECT_EQ(Done(), entry.size + second.size);
}

TEST_F(InstallTest, EmptyFileIsInstalled) {
    TManifestFile entry = Publish("empty.dat", "");
    EXPECT_EQ(Install(entry), "");
    // A size of 0 is a valid entry: with no body at all the file must still be made, moved and
    // found as a regular file.
    EXPECT_EQ(FileLength(Target("empty.dat")), 0);
    EXPECT_EQ(PathKind(Target("empty.dat")), 1);
    EXPECT_FALSE(Exists(Target("empty.dat.part")));
}

struct TRejectedCase {
    const char* name;
    // Changes the entry only; the bytes on the site stay as published.
    std::function<void(TManifestFile&)> change;  // made to the published entry
    TSiteBehaviour behaviour;                    // of the file's address
    std::string expected;                        // "%" stands for the entry's path
};

TEST_F(InstallTest, RejectedDownloadLeavesTheDiskUntouched) {
    // The cases fail for different reasons but mostly with one text. OtherDigest swaps one digit
    // for another valid one, and DigestNotHex keeps the length of 64. SizeOfTwoGigabytes is 2^31,
    // one more than a signed 32-bit number holds, against a body of 200000 bytes. EndlessBody
    // leaves the entry right and lets the site send too much.
    const std::vector<TRejectedCase> cases = {
        {"OneByteShort", [](TManifestFile& e) { e.size += 1; }, {}, "The download of % is damaged"},
        {"OneByteLong", [](TManifestFile& e) { e.size -= 1; }, {}, "The download of % is damaged"},
        {"OtherDigest", [](TManifestFile& e) { e.sha256[10] = e.sha256[10] == 'a' ? 'b' : 'a'; }, {},
         "The download of % is damaged"},
        {"DigestNotHex", [](TManifestFile& e) { e.sha256 = std::string(64, 'z'); }, {},
         "The download of % is damaged"},
        {"FarLonger", [](TManifestFile& e) { e.size = 10; }, {}, "The download of % is damaged"},
        {"SizeOfTwoGigabytes", [](TManifestFile& e) { e.size = 2147483648LL; }, {}, "The download of % is damaged"},
        {"EndlessBody", [](TManifestFile&) {}, TSiteBehaviour::Endless(), "The download of % is damaged"},
        {"MissingOnTheSite", [](TManifestFile&) {}, TSiteBehaviour::Status(404), "HTTP response code said error."},
    };
    for (const TRejectedCase& rejected : cases) {
        SCOPED_TRACE(rejected.name);
        const std::string path = std::string("files/") + rejected.name + ".bin";
        TManifestFile entry = Publish(path, std::string(200000, 'b'));
        // After Publish, which would otherwise fill in the right size and digest again.
        rejected.change(entry);
        Script(path, rejected.behaviour);
        std::string expected = rejected.expected;
        // The HTTP text has no "%"; without the test, replace would be called with npos and throw.
        if (expected.find('%') != std::string::npos) expected.replace(expected.find('%'), 1, path);
        EXPECT_EQ(Install(entry), expected);
        // Not even the folder is made, so the download is checked in memory before the disk is
        // touched. The cases share one updater, so a folder left by one of them would also fail
        // those after it.
        EXPECT_FALSE(Exists(updater->folder));
    }
    EXPECT_EQ(Done(), 0);
    EXPECT_TRUE(updater->runnablePaths.empty());
}

// A sanitizer's own shadow memory counts in the process's peak.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// The SHA-256 text of `count` bytes of 'x', digested piece by piece.
std::string DigestOfXs(std::int64_t count) {
    // Pieces of 1 MiB, so that the digest of more than 2 GiB needs no buffer of that size, which
    // would raise the peak measured below.
    const std::string piece(1 << 20, 'x');
    hash_state state;
    sha256_init(&state);
    // A whole piece is subtracted even for a shorter last one, so the rest may end below zero: for
    // 1048577 bytes the rounds take 1048576 and 1, and the rest ends at -1048575. A count of 0
    // skips the loop and gives the digest of no bytes.
    for (std::int64_t left = count; left > 0; left -= static_cast<std::int64_t>(piece.size())) {
        const auto taken = static_cast<unsigned long>(std::min<std::int64_t>(left, piece.size()));
        sha256_process(&state, reinterpret_cast<const unsigned char*>(piece.data()), taken);
    }
    unsigned char digest[32];
    sha256_done(&state, digest);
    return HexLower(digest, sizeof digest);
}

// Entries at and past the largest byte array, served without end: the
// transfer stops one byte past min(size, MAX_BYTES), so the body never holds
// more than MAX_BYTES + 1 bytes, and the entry fails its size test. Each
// entry carries the digest of those MAX_BYTES + 1 bytes, so that for an entry
// of exactly that size only the size test can stop it.
TEST_F(InstallTest, EntryOfTheLargestSizesFailsAsDamagedHoldingAtMostTwoGigabytes) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's shadow of each 2 GiB body takes several times its size";
#endif
    struct TSizeCase {
        const char* name;
        std::int64_t size;
    };
    // The first entry stops after MAX_BYTES bytes, the other three after MAX_BYTES + 1. The last
    // size leaves no room for adding 1, so the smaller of size and limit has to be chosen before
    // the addition.
    const std::vector<TSizeCase> cases = {
        {"JustBelowTheLargestArray", TUpdater::MAX_BYTES - 1},
        {"TheLargestArray", TUpdater::MAX_BYTES},
        {"OnePastTheLargestArray", TUpdater::MAX_BYTES + 1},
        {"LargestSizeAManifestHolds", std::numeric_limits<std::int64_t>::max()},
    };
    // What the test program itself holds besides the body.
    constexpr std::int64_t OWN_MEMORY = 64 << 20;
    // Worked out once, as it runs over more than 2 GiB. It matches the transfer only as long as
    // the endless body consists of 'x' bytes.
    const std::string digest = DigestOfXs(TUpdater::MAX_BYTES + 1);
    for (const TSizeCase& huge : cases) {
        SCOPED_TRACE(huge.name);
        const std::string path = std::string("huge/") + huge.name + ".bin";
        // Gives the address a small file and the entry its path; the size, the digest and the
        // answer of the site are all replaced below.
        TManifestFile entry = Publish(path, "unused");
        entry.size = huge.size;
        entry.sha256 = digest;
        Script(path, TSiteBehaviour::Endless());
        EXPECT_EQ(Install(entry), "The download of " + path + " is damaged");
        // The body is still held by the connection after the failure, so its size shows where the
        // transfer stopped.
        EXPECT_EQ(updater->curl->body.Size(), std::min(huge.size, TUpdater::MAX_BYTES) + 1);
        // The buffer must not grow past the limit either: plain doubling could reserve far more
        // than it holds.
        EXPECT_LE(updater->curl->body.Capacity(), TUpdater::MAX_BYTES + 1);
        if (!SANITIZED) {
            // A second copy of the body, or the body of the last case still held during this one,
            // would bring the peak to about twice the limit. A peak does not fall again, so each
            // round also covers those before it.
            EXPECT_LE(PeakResidentBytes(), TUpdater::MAX_BYTES + 1 + OWN_MEMORY);
        }
        EXPECT_FALSE(Exists(updater->folder));
    }
    EXPECT_EQ(Done(), 0);
}

TEST_F(InstallTest, ComponentThatIsAFileStopsTheFolder) {
    // Also makes the game folder, so the failure comes from "bin" alone.
    WriteFileBytes(Target("bin"), "a file, not a folder");
    TManifestFile entry = Publish("bin/tool", "tool");
    // The text names the file to be installed, not the component that stands in the way.
    EXPECT_EQ(Install(entry), "Cannot make the folder of " + Target("bin/tool"));
    EXPECT_EQ(ReadFileBytes(Target("bin")), "a file, not a folder");
    EXPECT_EQ(Done(), 0);
}

TEST_F(InstallTest, ReadOnlyTargetIsReplaced) {
    WriteFileBytes(Target("game.bin"), "old release");
    // Without write permission the old file cannot be opened for writing, and Windows does not
    // delete it until the mark is lifted. The install has to get past both.
    fs::permissions(Target("game.bin"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(Install(Publish("game.bin", "new release")), "");
    EXPECT_EQ(ReadFileBytes(Target("game.bin")), "new release");
}

TEST_F(InstallTest, TargetThatCannotBeRemovedKeepsItsContentAndTheCompletePartFile) {
    WriteFileBytes(Target("locked.bin"), "old release");
    {
        // The pin lasts only for this block, so that the old file can be read below and the folder
        // cleared at the end.
        TPinnedFile pinned(Target("locked.bin"));
        if (!pinned.Pinned()) GTEST_SKIP() << pinned.Why();
        EXPECT_EQ(Install(Publish("locked.bin", "new release")),
                  "Cannot replace " + Target("locked.bin") + ", which may be in use");
    }
    EXPECT_EQ(ReadFileBytes(Target("locked.bin")), "old release");
    // The part file is written in full before the old file is touched, so a failure at the
    // replacement leaves the old release usable and the new bytes beside it.
    EXPECT_EQ(ReadFileBytes(Target("locked.bin.part")), "new release");
    EXPECT_EQ(Done(), 0);
}

TEST_F(InstallTest, FolderAtTheTargetStaysAndSoDoesThePartFile) {
    WriteFileBytes(Target("content/inside"), "kept");
    // Unlike the pinned file above, a folder at the target is reported as a failed move.
    EXPECT_EQ(Install(Publish("content", "file bytes")),
              "Cannot move " + Target("content.part") + " to " + Target("content"));
    EXPECT_EQ(ReadFileBytes(Target("content/inside")), "kept");
    EXPECT_EQ(ReadFileBytes(Target("content.part")), "file bytes");
    EXPECT_EQ(Done(), 0);
}

TEST_F(InstallTest, StalePartFileIsEmptiedAndRewritten) {
    // Longer than the 5 bytes of "fresh", so a part file that was opened without being emptied
    // would leave a stale tail in the installed file.
    WriteFileBytes(Target("data.pak.part"), "stale bytes of an earlier attempt, longer than the new file");
    EXPECT_EQ(Install(Publish("data.pak", "fresh")), "");
    EXPECT_EQ(ReadFileBytes(Target("data.pak")), "fresh");
    EXPECT_FALSE(Exists(Target("data.pak.part")));
}

TEST_F(InstallTest, PartFileThatTakesNoBytesLeavesTheTargetAlone) {
    WriteFileBytes(Target("full.bin"), "old release");
    std::error_code refused;
    // The part file's name leads to the full device: opening it succeeds, but no byte is taken.
    // This reaches the check of the written count and not that of the opening.
    fs::create_symlink(FULL_DEVICE, Target("full.bin.part"), refused);
    if (refused) GTEST_SKIP() << "the system makes no symbolic link to the full device: " << refused.message();
    EXPECT_EQ(Install(Publish("full.bin", "new release")), "Cannot write all of " + Target("full.bin.part"));
    // The old file goes only after the part file is complete, so a full disk costs nothing that
    // was installed before.
    EXPECT_EQ(ReadFileBytes(Target("full.bin")), "old release");
    EXPECT_EQ(Done(), 0);
}

TEST_F(InstallTest, PartFileThatCannotBeOpenedLeavesTheTargetAlone) {
    WriteFileBytes(Target("open.bin"), "old release");
    // A folder under the part file's name makes the opening itself fail, one step earlier than in
    // the test before.
    WriteFileBytes(Target("open.bin.part/inside"), "a folder where the part file goes");
    EXPECT_EQ(Install(Publish("open.bin", "new release")), "Cannot write " + Target("open.bin.part"));
    EXPECT_EQ(ReadFileBytes(Target("open.bin")), "old release");
    EXPECT_EQ(Done(), 0);
}

struct TModeCase {
    int before;
    int after;
};

TEST_F(InstallTest, MakeRunnableAddsExecuteWhereReadIs) {
    if (OnWindows()) GTEST_SKIP() << "Windows has no execute permission; MakeRunnable does nothing there";
    // Each execute bit follows the read bit of the same class: 0640 has the read bits 0440,
    // shifted by two they are 0110, and together that is 0750. 0200 has no read bit and stays, and
    // 0755 shows that a second run changes nothing.
    const std::vector<TModeCase> cases = {
        {0644, 0755}, {0640, 0750}, {0400, 0500}, {0604, 0705}, {0200, 0200}, {0000, 0000}, {0755, 0755},
    };
    const std::string path = temp / "mode.bin";
    WriteFileBytes(path, "x");
    for (const TModeCase& mode : cases) {
        fs::permissions(path, static_cast<fs::perms>(mode.before));
        // The qualified name calls the base method directly and passes by the recording override,
        // so no path is noted.
        updater->TUpdater::MakeRunnable(path);
        EXPECT_EQ(Permissions(path), static_cast<fs::perms>(mode.after)) << std::oct << mode.before;
    }
}

TEST_F(InstallTest, MakeRunnableLeavesTheFileAsItIsOnWindows) {
    if (!OnWindows()) GTEST_SKIP() << "Linux gives the file execute permission (MakeRunnableAddsExecuteWhereReadIs)";
    const std::string path = temp / "mode.bin";
    WriteFileBytes(path, "x");
    for (const fs::perms before : {fs::perms::owner_read, fs::perms::owner_read | fs::perms::owner_write}) {
        fs::permissions(path, before);
        // Read back instead of compared with the value set: Windows keeps little more than a
        // read-only mark, so the mode it reports can differ from the one asked for.
        const fs::perms seen = Permissions(path);
        updater->TUpdater::MakeRunnable(path);
        EXPECT_EQ(Permissions(path), seen);
        EXPECT_EQ(ReadFileBytes(path), "x");
    }
}

TEST_F(InstallTest, InstalledFileIsRunnable) {
    if (OnWindows()) GTEST_SKIP() << "Windows has no execute permission: any file can be started";
    EXPECT_EQ(Install(Publish("bin/start", "#!/bin/sh\n")), "");
    const auto mode = static_cast<int>(Permissions(Target("bin/start")));
    // The mode of a new file depends on the process's umask, so the relation is tested and not a
    // fixed value: 0755 gives 0111 on both sides, 0700 gives 0100.
    EXPECT_EQ(mode & 0111, (mode & 0444) >> 2);
}

TEST(SaveBytes, WritesTheArrayOverEarlierContent) {
    TTempFolder temp;
    WriteFileBytes(temp / "file", "earlier and longer content");
    // The length is given because the text starts with a zero byte, at which a plain literal would
    // end. The line end must arrive as the same two bytes.
    TUpdater::SaveBytes(std::string("\0new\r\n", 6), temp / "file");
    EXPECT_EQ(ReadFileBytes(temp / "file"), std::string("\0new\r\n", 6));
    // Saving no bytes still empties the file instead of leaving the earlier content.
    TUpdater::SaveBytes("", temp / "file");
    EXPECT_EQ(ReadFileBytes(temp / "file"), "");
}

}  // namespace
