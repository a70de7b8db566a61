// The file-system services on a temporary folder: kinds and lengths, folder
// making from messy paths, removal that reports what still stands, moves that
// never replace, write streams and whole text files, names beyond ASCII.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/files.h"
#include "tests/support/environment.h"
#include "tests/support/pinned_file.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A symbolic link to the target; false where the system cannot make one.
bool MakeLink(const std::string& target, const std::string& link) {
    // With the error code a refusal comes back as false instead of an exception, so that a caller
    // can skip its test.
    std::error_code failed;
    // Windows tells links to folders from links to files, so the target must stand before the link
    // is made. An absent target has kind 0 and gets a file link, which then dangles.
    if (PathKind(target) == 2) {
        fs::create_directory_symlink(target, link, failed);
    } else {
        fs::create_symlink(target, link, failed);
    }
    return !failed;
}

fs::path Utf8Path(const std::string& path) {
    // From char8_t units the path is read as UTF-8 on both systems; from a plain std::string
    // Windows would read the bytes in its narrow code page.
    return fs::path(std::u8string(path.begin(), path.end()));
}

void MakeReadOnly(const std::string& path) {
    // Replaces the whole mode, so the write bits go.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

std::string FailureOf(const std::function<void()>& action) {
    // Only a TFailure becomes text; another exception passes through and fails the test. An empty
    // result means that the action came to its end.
    try {
        action();
        return "";
    } catch (const TFailure& failure) {
        return failure.Message();
    }
}

TEST(FolderOf, GivesTheTextBeforeTheLastSlash) {
    // The root keeps its slash, since without it "/tool" would give the same empty text as the
    // bare "tool". A slash at the end counts as the last one, so "/games/bin/" loses only that.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/games/launcher/game/bin/tool", "/games/launcher/game/bin"},
        {"/tool", "/"},
        {"tool", ""},
        {"", ""},
        {"/games/bin/", "/games/bin"},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(FolderOf(path), folder) << path;
}

// A drive keeps its root's "/", and a backslash separates as "/" does.
TEST(FolderOf, KnowsDrivesAndBackslashesOnWindows) {
    if (!OnWindows()) GTEST_SKIP() << "drives and backslash separators are Windows paths";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:/launcher.exe", "C:/"},
        {"C:/Games/Launcher/game", "C:/Games/Launcher"},
        {"C:\\Games\\tool", "C:\\Games"},
        {"C:\\tool", "C:\\"},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(FolderOf(path), folder) << path;
}

TEST(PathKind, TellsFilesFromFoldersAndEverythingElse) {
    TTempFolder temp;
    WriteFileBytes(temp / "file", "12345");
    WriteFileBytes(temp / "folder/inside", "");
    EXPECT_EQ(PathKind(temp / "file"), 1);
    EXPECT_EQ(PathKind(temp / "folder"), 2);
    EXPECT_EQ(PathKind(temp / "absent"), 0);
    // A path that goes on below a regular file counts as absent and is no failure.
    EXPECT_EQ(PathKind(temp / "file/under"), 0);
    // The null device exists, but it is neither a regular file nor a folder, so it shares kind 0
    // with absent paths.
    EXPECT_EQ(PathKind(NULL_DEVICE), 0);
    EXPECT_EQ(FileLength(temp / "file"), 5);
    // -1 keeps an absent file apart from an empty one, whose length is 0.
    EXPECT_EQ(FileLength(temp / "absent"), -1);
}

// One look gives what PathKind and FileLength give, the length for a regular file only.
TEST(PathFacts, GivesTheKindAndTheLengthOfAFile) {
    TTempFolder temp;
    WriteFileBytes(temp / "file", "12345");
    WriteFileBytes(temp / "empty", "");
    WriteFileBytes(temp / "folder/inside", "");
    // The target of "dangling" is never made. If either link is refused, both link cases are left
    // out below.
    const bool links = MakeLink(temp / "file", temp / "file-link") && MakeLink(temp / "absent", temp / "dangling");
    const bool fifo = MakeFifo(temp / "fifo");
    struct TFactsCase {
        std::string path;
        int kind;
        // -1 for whatever is not a regular file, folders included.
        std::int64_t length;
    };
    std::vector<TFactsCase> cases = {
        {temp / "file", 1, 5},
        {temp / "empty", 1, 0},
        {temp / "folder", 2, -1},
        {temp / "absent", 0, -1},
        {temp / "file/under", 0, -1},
        {NULL_DEVICE, 0, -1},
    };
    // Links and named pipes only where the system makes them in a folder.
    if (links) cases.insert(cases.end(), {{temp / "file-link", 1, 5}, {temp / "dangling", 0, -1}});
    // A fifo has a name on disk but is no regular file; the look at it must return without waiting
    // for a writer.
    if (fifo) cases.push_back({temp / "fifo", 0, -1});
    for (const TFactsCase& c : cases) {
        const TPathFacts facts = PathFacts(c.path);
        EXPECT_EQ(facts.kind, c.kind) << c.path;
        EXPECT_EQ(facts.length, c.length) << c.path;
        // Ties the two functions together, so that a change to one of them alone shows here.
        EXPECT_EQ(facts.kind, PathKind(c.path)) << c.path;
    }
}

TEST(PathKind, FollowsSymbolicLinks) {
    TTempFolder temp;
    WriteFileBytes(temp / "folder/inside", "");
    WriteFileBytes(temp / "file", "12345");
    if (!MakeLink(temp / "folder", temp / "folder-link") || !MakeLink(temp / "file", temp / "file-link")) {
        GTEST_SKIP() << "the system makes no symbolic link in " << temp.Path();
    }
    // The kind and the length are those of the target, not of the link itself.
    EXPECT_EQ(PathKind(temp / "folder-link"), 2);
    EXPECT_EQ(PathKind(temp / "file-link"), 1);
    EXPECT_EQ(FileLength(temp / "file-link"), 5);
}

TEST(MakeFolder, ResolvesThePathAndMakesEveryMissingFolder) {
    TTempFolder temp;
    // The doubled slash, the "." and the last slash drop out, and "skipped/.." cancels in the
    // text, which leaves a/b/c. Walking the path piece by piece would make "skipped" on the way.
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
    if (!MakeLink(temp / "elsewhere/deep", temp / "link")) GTEST_SKIP() << "the system makes no symbolic link in " << temp.Path();
    // Shows that the case is set up: looked up through the link, link/../made is elsewhere/made,
    // which exists. A MakeFolder that asked the system about the unresolved path would stop there
    // and never make temp/made.
    ASSERT_EQ(PathKind(temp / "link/../made"), 2);
    EXPECT_TRUE(MakeFolder(temp / "link/../made", true));
    EXPECT_EQ(PathKind(temp / "made"), 2);
}

TEST(MakeFolder, RelativePathIsTakenFromTheCurrentFolder) {
    TTempFolder temp;
    // The current folder belongs to the whole process, so it is put back before the results are
    // checked and before the temporary folder goes.
    const fs::path previous = fs::current_path();
    fs::current_path(temp.Path());
    bool made = MakeFolder("relative/one", true);
    fs::current_path(previous);
    EXPECT_TRUE(made);
    EXPECT_EQ(PathKind(temp / "relative/one"), 2);
}

// A path with one "/" in front lies on the current folder's drive.
TEST(MakeFolder, PathFromTheDriveRootLiesOnTheCurrentDrive) {
    if (!OnWindows()) GTEST_SKIP() << "drives are Windows paths";
    TTempFolder temp;
    // The cut below relies on this form: from "C:/Temp/x", substr(2) leaves "/Temp/x", the same
    // path without its drive. It leads back to the temporary folder only while the current folder
    // is on that drive too.
    ASSERT_EQ(temp.Path().substr(1, 2), ":/");
    EXPECT_TRUE(MakeFolder(temp.Path().substr(2) + "/on/drive", true));
    EXPECT_EQ(PathKind(temp / "on/drive"), 2);
    // Backslashes separate folders here as well, mixed with the slashes of the temporary path.
    EXPECT_TRUE(MakeFolder(temp.Path() + "\\back\\slashes", true));
    EXPECT_EQ(PathKind(temp / "back/slashes"), 2);
}

// A current folder that was removed has no name to resolve a relative path against.
TEST(MakeFolder, RelativePathInARemovedCurrentFolderFails) {
    TTempFolder temp;
    const std::string gone = temp / "gone";
    fs::create_directory(gone);
    const fs::path previous = fs::current_path();
    fs::current_path(gone);
    std::error_code refused;
    // Removed while it is the current folder, which Linux allows. Where the system refuses, the
    // error code keeps the reason for the skip below.
    fs::remove(gone, refused);
    bool made = MakeFolder("sub/x", true);
    // Must come before the skip, which returns from the test at once and would leave the process
    // in that folder.
    fs::current_path(previous);
    if (refused) GTEST_SKIP() << "the system keeps the current folder from being removed: " << refused.message();
    EXPECT_FALSE(made);
}

TEST(MakeFolder, StopsAtAComponentThatIsNoFolderKeepingWhatItMade) {
    TTempFolder temp;
    WriteFileBytes(temp / "made/file", "x");
    // The file in the way is neither replaced nor removed; the call just gives false.
    EXPECT_FALSE(MakeFolder(temp / "made/file/under", true));
    EXPECT_EQ(PathKind(temp / "made/file"), 1);
    // A name too long for the file system cannot be created; "new" was made first.
    EXPECT_FALSE(MakeFolder(temp / ("new/" + std::string(300, 'n') + "/deeper"), true));
    // Nothing is rolled back: folders made before the failing one stay.
    EXPECT_EQ(PathKind(temp / "new"), 2);
    // With false only the last folder may be made, so a missing parent is a failure and is not
    // made either.
    EXPECT_FALSE(MakeFolder(temp / "missing/parent", false));
    EXPECT_FALSE(Exists(temp / "missing"));
}

TEST(RemoveFile, ReportsWhetherAnythingStillStands) {
    TTempFolder temp;
    WriteFileBytes(temp / "read-only", "x");
    // Windows refuses to delete a read-only file until that mark is lifted, while on Linux the
    // permissions of the folder decide. RemoveFile has to succeed on both.
    MakeReadOnly(temp / "read-only");
    WriteFileBytes(temp / "folder/inside", "x");

    EXPECT_TRUE(RemoveFile(temp / "read-only"));
    EXPECT_FALSE(Exists(temp / "read-only"));
    // The result says whether the path is free now, not whether something was removed, so an
    // absent file gives true.
    EXPECT_TRUE(RemoveFile(temp / "absent"));
    // A folder is left alone with its content, and as it still stands the result is false.
    EXPECT_FALSE(RemoveFile(temp / "folder"));
    EXPECT_TRUE(Exists(temp / "folder/inside"));
}

TEST(RemoveFile, RemovesALinkAndNotItsTarget) {
    TTempFolder temp;
    WriteFileBytes(temp / "target", "kept");
    if (!MakeLink(temp / "target", temp / "link")) GTEST_SKIP() << "the system makes no symbolic link in " << temp.Path();
    EXPECT_TRUE(RemoveFile(temp / "link"));
    EXPECT_EQ(ReadFileBytes(temp / "target"), "kept");
}

TEST(RemoveFile, FileThatCannotBeRemovedGivesFalse) {
    TTempFolder temp;
    WriteFileBytes(temp / "pinned", "x");
    // Starts as true so that the false expected below can only come from RemoveFile.
    bool removed = true;
    {
        // The inner block ends the pin before the file is read again and before the temporary
        // folder is cleared.
        TPinnedFile pinned(temp / "pinned");
        if (!pinned.Pinned()) GTEST_SKIP() << pinned.Why();
        removed = RemoveFile(temp / "pinned");
    }
    EXPECT_FALSE(removed);
    EXPECT_EQ(ReadFileBytes(temp / "pinned"), "x");
}

TEST(WriteStream, EmptiesTheFileAndCountsWhatWasTaken) {
    TTempFolder temp;
    WriteFileBytes(temp / "file", "longer earlier content");
    std::unique_ptr<TFileStream> stream = OpenWriteStream(temp / "file");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Write("abc", 3), 3);
    CloseFileStream(*stream);
    // A second close of the same stream must do no harm.
    CloseFileStream(*stream);
    // Opening emptied the file; otherwise the rest of the earlier, longer content would follow
    // "abc".
    EXPECT_EQ(ReadFileBytes(temp / "file"), "abc");

    // The full device opens like a file but takes no bytes, so the shortage shows in the count
    // that Write gives and not as an exception.
    std::unique_ptr<TFileStream> full = OpenWriteStream(FULL_DEVICE);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->Write("abc", 3), 0);
    // A stream that cannot be opened is a null pointer, for a folder as for a file in a missing
    // folder; the missing folder is not made.
    EXPECT_EQ(OpenWriteStream(temp.Path()), nullptr);
    EXPECT_EQ(OpenWriteStream(temp / "missing/file"), nullptr);
}

TEST(TextFile, RoundTripsUtf8AndDecodesWhatIsMalformed) {
    TTempFolder temp;
    const std::string text = "{\"start\": \"b\xC3\xA4r\"}\n";
    WriteTextFile(text, temp / "manifest.json", true);
    // The bytes on disk are the text itself: no byte-order mark in front, and "\n" stays one byte
    // on Windows too.
    EXPECT_EQ(ReadFileBytes(temp / "manifest.json"), text);
    EXPECT_EQ(ReadTextFile(temp / "manifest.json", true), text);
    // The literal is split because "\xC3A" would be read as one longer escape. C3 announces a
    // sequence of two bytes, so the "A" is consumed with it: one U+FFFD, then "!".
    WriteFileBytes(temp / "broken", "\xC3" "A!");
    EXPECT_EQ(ReadTextFile(temp / "broken", true), "\xEF\xBF\xBD!");
}

TEST(TextFile, FailuresCarryTheStreamTexts) {
    TTempFolder temp;
    EXPECT_EQ(FailureOf([&] { ReadTextFile(temp / "absent", true); }), "Error reading from stream");
    // A folder fails with the same text as an absent file, whether the system refuses at the
    // opening or at the reading.
    EXPECT_EQ(FailureOf([&] { ReadTextFile(temp.Path(), true); }), "Error reading from stream");
    EXPECT_EQ(FailureOf([&] { WriteTextFile("x", temp / "missing/file", true); }), "Error writing to stream");
    EXPECT_EQ(FailureOf([&] { WriteTextFile("x", FULL_DEVICE, true); }), "Error writing to stream");
    // An empty text still makes the file, with length 0, and is no failure although no byte is
    // written.
    EXPECT_EQ(FailureOf([&] { WriteTextFile("", temp / "empty", true); }), "");
    EXPECT_EQ(FileLength(temp / "empty"), 0);
}

// Names beyond ASCII reach the system as the characters they are (through
// UTF-16 on Windows), and every service finds the file under that name.
TEST(FileNames, KeepEveryCharacter) {
    TTempFolder temp;
    const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC caf\xC3\xA9";  // 日本 € café
    ASSERT_TRUE(MakeFolder(temp / name, true));
    // The name is used for the folder and for the file, so that both parts of the path must
    // survive the conversion.
    const std::string file = temp / (name + "/" + name + ".json");
    WriteTextFile("{}", file, true);
    EXPECT_EQ(PathKind(file), 1);
    EXPECT_EQ(FileLength(file), 2);
    EXPECT_EQ(ReadTextFile(file, true), "{}");
    std::vector<std::string> listed;
    // Lists the folder through the standard library, not the services under test. A name garbled
    // in the same way on writing and on reading would pass the checks above and fail here.
    for (const auto& entry : fs::directory_iterator(Utf8Path(temp / name))) {
        const std::u8string utf8 = entry.path().filename().u8string();
        listed.emplace_back(utf8.begin(), utf8.end());
    }
    EXPECT_EQ(listed, std::vector<std::string>{name + ".json"});
    EXPECT_TRUE(RenamePath(file, temp / (name + ".moved")));
    EXPECT_TRUE(RemoveFile(temp / (name + ".moved")));
    EXPECT_EQ(PathKind(temp / (name + ".moved")), 0);
}

}  // namespace
