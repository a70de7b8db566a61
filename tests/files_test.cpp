// The file-system services on a temporary folder: kinds and lengths, folder
// making from messy paths, removal that reports what still stands, moves that
// never replace (also where the file system lacks no-replace renames or hard
// links), write streams and whole text files.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <cerrno>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/failure.h"
#include "platform/files.h"
#include "tests/support/fat_volume.h"
#include "tests/support/temp_folder.h"

// RenamePath's calls of renameat2 and link reach these first, since this
// program defines them: a case can make them fail as a file system without
// those forms of move does.
namespace {

int refusedNoReplace = 0;  // the errno that renameat2 gives; 0 passes the call on
int refusedLink = 0;       // the same for link

template <typename TFunction>
TFunction* Real(const char* name) {
    return reinterpret_cast<TFunction*>(dlsym(RTLD_NEXT, name));
}

// Refuses the forms of move for its lifetime.
class TRefusedForms {
public:
    TRefusedForms(int noReplace, int link) {
        refusedNoReplace = noReplace;
        refusedLink = link;
    }
    ~TRefusedForms() {
        refusedNoReplace = 0;
        refusedLink = 0;
    }
    TRefusedForms(const TRefusedForms&) = delete;
    TRefusedForms& operator=(const TRefusedForms&) = delete;
};

}  // namespace

extern "C" int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath,
                         unsigned int flags) noexcept {
    static auto* const real = Real<int(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (refusedNoReplace == 0) return real(oldFolder, oldPath, newFolder, newPath, flags);
    errno = refusedNoReplace;
    return -1;
}

extern "C" int link(const char* oldPath, const char* newPath) noexcept {
    static auto* const real = Real<int(const char*, const char*)>("link");
    if (refusedLink == 0) return real(oldPath, newPath);
    errno = refusedLink;
    return -1;
}

namespace {

std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
        return "";
    } catch (const TFailure& failure) {
        return failure.Message();
    }
}

TEST(FolderOf, GivesTheTextBeforeTheLastSlash) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/games/launcher/game/bin/tool", "/games/launcher/game/bin"},
        {"/tool", "/"},
        {"tool", ""},
        {"", ""},
        {"/games/bin/", "/games/bin"},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(FolderOf(path), folder) << path;
}

TEST(PathKind, TellsFilesFromFoldersAndEverythingElse) {
    TTempFolder temp;
    WriteFileBytes(temp / "file", "12345");
    WriteFileBytes(temp / "folder/inside", "");
    ASSERT_EQ(symlink((temp / "folder").c_str(), (temp / "link").c_str()), 0);
    EXPECT_EQ(PathKind(temp / "file"), 1);
    EXPECT_EQ(PathKind(temp / "folder"), 2);
    EXPECT_EQ(PathKind(temp / "link"), 2);
    EXPECT_EQ(PathKind(temp / "absent"), 0);
    EXPECT_EQ(PathKind(temp / "file/under"), 0);
    EXPECT_EQ(PathKind("/dev/null"), 0);
    EXPECT_EQ(FileLength(temp / "file"), 5);
    EXPECT_EQ(FileLength(temp / "absent"), -1);
}

// One look gives what PathKind and FileLength give, the length for a regular file only.
TEST(PathFacts, GivesTheKindAndTheLengthOfAFile) {
    TTempFolder temp;
    WriteFileBytes(temp / "file", "12345");
    WriteFileBytes(temp / "empty", "");
    WriteFileBytes(temp / "folder/inside", "");
    ASSERT_EQ(symlink((temp / "file").c_str(), (temp / "file-link").c_str()), 0);
    ASSERT_EQ(symlink((temp / "absent").c_str(), (temp / "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0600), 0);
    struct TFactsCase {
        std::string path;
        int kind;
        std::int64_t length;
    };
    const std::vector<TFactsCase> cases = {
        {temp / "file", 1, 5},
        {temp / "empty", 1, 0},
        {temp / "file-link", 1, 5},
        {temp / "folder", 2, -1},
        {temp / "absent", 0, -1},
        {temp / "dangling", 0, -1},
        {temp / "fifo", 0, -1},
        {temp / "file/under", 0, -1},
        {"/dev/null", 0, -1},
    };
    for (const TFactsCase& c : cases) {
        const TPathFacts facts = PathFacts(c.path);
        EXPECT_EQ(facts.kind, c.kind) << c.path;
        EXPECT_EQ(facts.length, c.length) << c.path;
        EXPECT_EQ(facts.kind, PathKind(c.path)) << c.path;
    }
}

TEST(MakeFolder, ResolvesThePathAndMakesEveryMissingFolder) {
    TTempFolder temp;
    EXPECT_TRUE(MakeFolder(temp.Path() + "/a//b/./skipped/../c/", true));
    EXPECT_EQ(PathKind(temp / "a/b/c"), 2);
    EXPECT_FALSE(Exists(temp / "a/b/skipped"));
    EXPECT_TRUE(MakeFolder(temp / "a/b/c", true));  // all there already
}

// ".." is resolved in the text, not through the link before it: a folder
// that stands where the system would resolve the path does not count.
TEST(MakeFolder, DotDotAfterALinkIsResolvedInTheText) {
    TTempFolder temp;
    WriteFileBytes(temp / "elsewhere/deep/.keep", "");
    WriteFileBytes(temp / "elsewhere/made/.keep", "");
    ASSERT_EQ(symlink((temp / "elsewhere/deep").c_str(), (temp / "link").c_str()), 0);
    ASSERT_EQ(PathKind(temp / "link/../made"), 2);
    EXPECT_TRUE(MakeFolder(temp / "link/../made", true));
    EXPECT_EQ(PathKind(temp / "made"), 2);
}

TEST(MakeFolder, RelativePathIsTakenFromTheCurrentFolder) {
    TTempFolder temp;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(temp.Path().c_str()), 0);
    bool made = MakeFolder("relative/one", true);
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(made);
    EXPECT_EQ(PathKind(temp / "relative/one"), 2);
}

// A current folder that was removed has no name to resolve a relative path against.
TEST(MakeFolder, RelativePathInARemovedCurrentFolderFails) {
    TTempFolder temp;
    const std::string gone = temp / "gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    bool made = MakeFolder("sub/x", true);
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_FALSE(made);
}

TEST(MakeFolder, StopsAtAComponentThatIsNoFolderKeepingWhatItMade) {
    TTempFolder temp;
    WriteFileBytes(temp / "made/file", "x");
    EXPECT_FALSE(MakeFolder(temp / "made/file/under", true));
    EXPECT_EQ(PathKind(temp / "made/file"), 1);
    // A name too long for the file system cannot be created; "new" was made first.
    EXPECT_FALSE(MakeFolder(temp / ("new/" + std::string(300, 'n') + "/deeper"), true));
    EXPECT_EQ(PathKind(temp / "new"), 2);
    EXPECT_FALSE(MakeFolder(temp / "missing/parent", false));
    EXPECT_FALSE(Exists(temp / "missing"));
}

TEST(RemoveFile, ReportsWhetherAnythingStillStands) {
    TTempFolder temp;
    WriteFileBytes(temp / "read-only", "x");
    ASSERT_EQ(chmod((temp / "read-only").c_str(), 0444), 0);
    WriteFileBytes(temp / "folder/inside", "x");
    WriteFileBytes(temp / "target", "kept");
    ASSERT_EQ(symlink((temp / "target").c_str(), (temp / "link").c_str()), 0);

    EXPECT_TRUE(RemoveFile(temp / "read-only"));
    EXPECT_FALSE(Exists(temp / "read-only"));
    EXPECT_TRUE(RemoveFile(temp / "absent"));
    EXPECT_FALSE(RemoveFile(temp / "folder"));
    EXPECT_TRUE(Exists(temp / "folder/inside"));
    EXPECT_TRUE(RemoveFile(temp / "link"));
    EXPECT_EQ(ReadFileBytes(temp / "target"), "kept");
}

TEST(RemoveFile, FileThatCannotBeRemovedGivesFalse) {
    TTempFolder temp;
    WriteFileBytes(temp / "pinned", "x");
    if (!SetImmutable(temp / "pinned", true)) {
        GTEST_SKIP() << "the file system of " << temp.Path() << " refuses the immutable attribute";
    }
    bool removed = RemoveFile(temp / "pinned");
    SetImmutable(temp / "pinned", false);
    EXPECT_FALSE(removed);
    EXPECT_EQ(ReadFileBytes(temp / "pinned"), "x");
}

// What a file system lets RenamePath do: the errno that renameat2 with
// RENAME_NOREPLACE and link give there, 0 where the call works.
struct TMoveForms {
    const char* name;
    int noReplaceError;
    int linkError;
};

// Moves into free paths and refuses every taken one (a file, a folder, a
// dangling link) in the folder, keeping both sides as they were.
void ExpectMovesButNeverReplaces(const std::string& folder, const char* name) {
    WriteFileBytes(folder + "/part", "new");
    WriteFileBytes(folder + "/taken", "old");
    WriteFileBytes(folder + "/folder/inside", "");
    const bool links = symlink((folder + "/absent").c_str(), (folder + "/dangling").c_str()) == 0;
    EXPECT_FALSE(RenamePath(folder + "/part", folder + "/taken")) << name;
    EXPECT_FALSE(RenamePath(folder + "/part", folder + "/folder")) << name;
    if (links) {
        EXPECT_FALSE(RenamePath(folder + "/part", folder + "/dangling")) << name;
    }
    EXPECT_EQ(ReadFileBytes(folder + "/taken"), "old") << name;
    EXPECT_EQ(ReadFileBytes(folder + "/part"), "new") << name;
    EXPECT_TRUE(RenamePath(folder + "/part", folder + "/free")) << name;
    EXPECT_EQ(ReadFileBytes(folder + "/free"), "new") << name;
    EXPECT_FALSE(Exists(folder + "/part")) << name;
    EXPECT_FALSE(RenamePath(folder + "/part", folder + "/again")) << name;
    EXPECT_FALSE(Exists(folder + "/again")) << name;
}

TEST(RenamePath, MovesButNeverReplacesWhateverFormsTheFileSystemHas) {
    const TMoveForms forms[] = {
        {"no-replace renames", 0, 0},
        {"hard links, no RENAME_NOREPLACE", EINVAL, 0},
        {"hard links, a kernel without renameat2", ENOSYS, 0},
        {"neither, as on FAT and exFAT", EINVAL, EPERM},
        {"neither, links unsupported", EINVAL, EOPNOTSUPP},
    };
    for (const TMoveForms& form : forms) {
        TTempFolder temp;
        TRefusedForms refused(form.noReplaceError, form.linkError);
        ExpectMovesButNeverReplaces(temp.Path(), form.name);
    }
}

TEST(RenamePath, MovesButNeverReplacesOnARealFatVolume) {
    TFatVolume volume;
    if (volume.Path().empty()) GTEST_SKIP() << "no FAT volume: " << volume.Problem();
    ExpectMovesButNeverReplaces(volume.Path(), "FAT");
}

TEST(WriteStream, EmptiesTheFileAndCountsWhatWasTaken) {
    TTempFolder temp;
    WriteFileBytes(temp / "file", "longer earlier content");
    std::unique_ptr<TFileStream> stream = OpenWriteStream(temp / "file");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Write("abc", 3), 3);
    CloseFileStream(*stream);
    CloseFileStream(*stream);
    EXPECT_EQ(ReadFileBytes(temp / "file"), "abc");

    std::unique_ptr<TFileStream> full = OpenWriteStream("/dev/full");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->Write("abc", 3), 0);
    EXPECT_EQ(OpenWriteStream(temp.Path()), nullptr);
    EXPECT_EQ(OpenWriteStream(temp / "missing/file"), nullptr);
}

TEST(TextFile, RoundTripsUtf8AndDecodesWhatIsMalformed) {
    TTempFolder temp;
    const std::string text = "{\"start\": \"b\xC3\xA4r\"}\n";
    WriteTextFile(text, temp / "manifest.json", true);
    EXPECT_EQ(ReadFileBytes(temp / "manifest.json"), text);
    EXPECT_EQ(ReadTextFile(temp / "manifest.json", true), text);
    WriteFileBytes(temp / "broken", "\xC3" "A!");
    EXPECT_EQ(ReadTextFile(temp / "broken", true), "\xEF\xBF\xBD!");
}

TEST(TextFile, FailuresCarryTheStreamTexts) {
    TTempFolder temp;
    EXPECT_EQ(FailureOf([&] { ReadTextFile(temp / "absent", true); }), "Error reading from stream");
    EXPECT_EQ(FailureOf([&] { ReadTextFile(temp.Path(), true); }), "Error reading from stream");
    EXPECT_EQ(FailureOf([&] { WriteTextFile("x", temp / "missing/file", true); }), "Error writing to stream");
    EXPECT_EQ(FailureOf([&] { WriteTextFile("x", "/dev/full", true); }), "Error writing to stream");
    EXPECT_EQ(FailureOf([&] { WriteTextFile("", temp / "empty", true); }), "");
    EXPECT_EQ(FileLength(temp / "empty"), 0);
}

}  // namespace
