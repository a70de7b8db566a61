// The update plan: reading back the installed manifest (and its notice line),
// the choice of needed entries from the installed manifest and the disk, and
// the removal of dropped files, on a real game folder in a temporary folder.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/updater.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "tests/support/captured_output.h"
#include "tests/support/environment.h"
#include "tests/support/pinned_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

// Tests compare everything printed with this beginning, a reason and LINE_END, so a change to the
// wording of the notice must be made here too.
const std::string NOTICE = "The installed manifest cannot be read, so every file is checked again: ";
const std::string START = "game.bin";

using TContents = std::map<std::string, std::string>;

// A manifest document that lists the files (path -> content) with their true sizes and digests.
std::string ManifestText(const TContents& files) {
    // The JSON is put together by hand without escaping, so a path used here must hold no quote or
    // backslash. Entries come in the order of the map, which makes the text the same for the same
    // files: {"a.dat", "aaaa"} is listed with size 4 and the digest of those four bytes.
    std::string entries;
    for (const auto& [path, content] : files) {
        if (!entries.empty()) entries += ", ";
        entries += "{\"path\": \"" + path + "\", \"size\": " + std::to_string(content.size()) +
                   ", \"sha256\": \"" + TUpdater::Sha256(content) + "\"}";
    }
    return "{\"start\": \"" + START + "\", \"files\": [" + entries + "]}";
}

// A manifest that lacks its own start program is refused by the parser, so the start entry is
// added here for tests that leave it out. emplace keeps an entry the caller already gave, and the
// map is taken by value, so the caller's own map does not change.
TManifestRef Manifest(TContents files) {
    files.emplace(START, "run");
    return TManifest::Parse(ManifestText(files));
}

// The order of the list is kept, so a comparison with the result checks the order of the plan as
// well as its members.
std::vector<std::string> Paths(const std::vector<TManifestFileRef>& files) {
    std::vector<std::string> paths;
    for (const TManifestFileRef& file : files) paths.push_back(file->path);
    return paths;
}

// The updater is built directly and not through Start, so no attempt runs: a test sets folder,
// latest and installed itself and calls single steps of the plan on them.
class UpdatePlan : public testing::Test {
protected:
    UpdatePlan() {
        // Writing a file also creates the folders above it, so the .keep file is what brings the
        // game folder into being.
        updater.folder = root / "game";
        WriteFileBytes(Place(".keep"), "");
    }

    // The folder is read from the updater at each call, so a test that points the updater at
    // another folder moves these paths along with it.
    std::string Place(const std::string& path) const { return updater.folder + "/" + path; }
    std::string ManifestPath() const { return Place(TUpdater::MANIFEST_NAME); }

    // InstalledManifest with everything it prints.
    TManifestRef ReadInstalled(std::string& printed) {
        // Capturing ends before the text is read and before the caller checks anything, so the
        // printed text holds what the read wrote and no test messages.
        TCapturedOutput output;
        TManifestRef manifest = updater.InstalledManifest();
        output.Stop();
        printed = output.Text();
        return manifest;
    }

    // Declared before the updater because members are destroyed in reverse order: the temporary
    // folder outlives the updater that works in it.
    TTempFolder root;
    TUpdater updater;
};

// --- Reading back the installed manifest -----------------------------------

TEST_F(UpdatePlan, MissingInstalledManifestGivesTheEmptyManifestSilently) {
    std::string printed;
    TManifestRef manifest = ReadInstalled(printed);
    // The result must be an empty manifest and not null. The check stops the test here, since the
    // next lines dereference it.
    ASSERT_NE(manifest, nullptr);
    EXPECT_TRUE(manifest->files.empty());
    EXPECT_EQ(manifest->text, "");
    EXPECT_EQ(manifest->start, "");
    EXPECT_EQ(printed, "");
}

TEST_F(UpdatePlan, FolderNamedLikeTheManifestCountsAsNone) {
    // Writing a file below the manifest's path turns that path into a folder.
    WriteFileBytes(ManifestPath() + "/inside.txt", "not a manifest");
    std::string printed;
    TManifestRef manifest = ReadInstalled(printed);
    EXPECT_TRUE(manifest->files.empty());
    EXPECT_EQ(printed, "");
}

TEST_F(UpdatePlan, ReadableInstalledManifestIsParsedAsItStands) {
    const std::string text = ManifestText({{START, "run"}, {"data/a.bin", "aaaa"}});
    WriteFileBytes(ManifestPath(), text);
    std::string printed;
    TManifestRef manifest = ReadInstalled(printed);
    EXPECT_EQ(printed, "");
    // The manifest keeps the text it was parsed from, byte for byte, next to the parsed entries.
    EXPECT_EQ(manifest->text, text);
    EXPECT_EQ(manifest->start, START);
    ASSERT_EQ(manifest->files.size(), 2U);
    EXPECT_EQ(manifest->files.at("data/a.bin")->size, 4);
}

struct TBrokenManifest {
    const char* name;
    std::string content;
    std::string reason;  // what follows the notice's fixed beginning
};

// UpdatePlan is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class BrokenInstalledManifest : public UpdatePlan, public testing::WithParamInterface<TBrokenManifest> {};

TEST_P(BrokenInstalledManifest, PrintsOneNoticeAndGivesTheEmptyManifest) {
    WriteFileBytes(ManifestPath(), GetParam().content);
    std::string printed;
    TManifestRef manifest = ReadInstalled(printed);
    // The whole output is compared, so a second notice or any other line would fail the test too.
    EXPECT_EQ(printed, NOTICE + GetParam().reason + LINE_END);
    EXPECT_TRUE(manifest->files.empty());
    EXPECT_EQ(manifest->text, "");
}

// The reason for any text that does not parse as a JSON object, used here also for a text that was
// read from the disk.
const std::string NOT_AN_OBJECT = "The update site sent a manifest that is not a JSON object";
// The cut-off case drops the last three characters, which close the entry, the list and the
// object, so the text ends right after the digest's closing quote.
const std::string VALID = "{\"start\": \"game.bin\", \"files\": [{\"path\": \"game.bin\", \"size\": 3, "
                          "\"sha256\": \"" + std::string(64, 'a') + "\"}]}";

// The first four rows fail as JSON, and the last two are good JSON that breaks a rule of the
// manifest. The names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Notice, BrokenInstalledManifest,
    testing::Values(
        TBrokenManifest{"Empty", "", NOT_AN_OBJECT},
        TBrokenManifest{"NotJson", "installed: yes", NOT_AN_OBJECT},
        TBrokenManifest{"CutOff", VALID.substr(0, VALID.size() - 3), NOT_AN_OBJECT},
        TBrokenManifest{"ByteOrderMark", "\xEF\xBB\xBF" + VALID, NOT_AN_OBJECT},
        TBrokenManifest{"StartNotHeld", "{\"start\": \"other.bin\", \"files\": []}",
                        "The manifest does not hold the program it starts"},
        TBrokenManifest{"NoFiles", "{\"start\": \"game.bin\"}", "The manifest has no files"}),
    [](const testing::TestParamInfo<TBrokenManifest>& info) { return std::string(info.param.name); });

// A file that the reader may see but not open: root reads any file, so the
// read is made by an unprivileged user in a child process.
TEST_F(UpdatePlan, InstalledManifestThatCannotBeOpenedGivesTheStreamText) {
    if (OnWindows()) GTEST_SKIP() << "a Windows process cannot drop to an unprivileged user, who may not read the file";
    WriteFileBytes(ManifestPath(), VALID);
    // Both folders are opened to other users, so that the unprivileged reader gets as far as the
    // file and fails on opening it, not on reaching it.
    fs::permissions(root.Path(), static_cast<fs::perms>(0755));
    fs::permissions(updater.folder, static_cast<fs::perms>(0755));
    fs::permissions(ManifestPath(), fs::perms::none);

    TCapturedOutput output;
    // The child hands back its answer as a number: 0 for an empty manifest, 1 for one with
    // entries. Had the file been readable, its single entry would give 1.
    const int result = RunAsNobody([this] { return updater.InstalledManifest()->files.empty() ? 0 : 1; });
    output.Stop();
    // Checked first, because a child that never became unprivileged says nothing about how the
    // manifest is read.
    ASSERT_NE(result, CANNOT_DROP) << "cannot become an unprivileged user";
    EXPECT_EQ(result, 0) << "the unreadable manifest must give the empty manifest";
    EXPECT_EQ(output.Text(), NOTICE + "Error reading from stream" + LINE_END);
}

// --- An installed text that equals the fetched one -------------------------

struct TInstalledText {
    const char* name;
    std::string text;                   // the installed manifest file; "" for none at all
    std::string notice;                 // what follows the notice's fixed beginning; "" for no line
    // In ascending path order, as the plan gives them.
    std::vector<std::string> needed;
    std::vector<std::string> removed;
};

// The same text as the fetched one plans as its parse would: the entries that
// disk or record fail are needed, nothing is removed, nothing is printed; an
// almost equal text that does not parse still gives its notice.
TEST_F(UpdatePlan, InstalledTextEqualToTheFetchedOnePlansLikeAnyOther) {
    const TContents release = {{START, "run"}, {"a.dat", "aaaa"}, {"b/c.dat", "cc"}, {"d.dat", "dd"}};
    const std::string latestText = ManifestText(release);
    // Without a readable record every entry is needed, even a.dat and the start program, which lie
    // on disk with the right bytes.
    const std::vector<std::string> all = {"a.dat", "b/c.dat", "d.dat", START};
    // With an equal record, a.dat (4 bytes) and the start program (3 bytes) are held, while
    // b/c.dat has 1 byte in place of 2 and d.dat is missing. In the row "Different", a.dat is
    // needed because its recorded digest differs, although the disk already has the latest bytes.
    // Only that row records old.dat, so only there is it removed.
    const std::vector<TInstalledText> cases = {
        {"Equal", latestText, "", {"b/c.dat", "d.dat"}, {}},
        {"EqualButSpacedOtherwise", latestText + "\n", "", {"b/c.dat", "d.dat"}, {}},
        {"Different", ManifestText({{START, "run"}, {"a.dat", "AAAA"}, {"b/c.dat", "cc"}, {"old.dat", "o"}}), "",
         {"a.dat", "b/c.dat", "d.dat"}, {"old.dat"}},
        {"EqualAfterAByteOrderMark", "\xEF\xBB\xBF" + latestText, NOT_AN_OBJECT, all, {}},
        {"EqualButCutOff", latestText.substr(0, latestText.size() - 1), NOT_AN_OBJECT, all, {}},
        {"None", "", "", all, {}},
    };
    for (const TInstalledText& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets a folder of its own, so that files and manifests of earlier rows cannot
        // change its plan.
        updater.folder = root / row.name;
        // On disk: the start program and a.dat as listed, b/c.dat of another length, d.dat missing.
        WriteFileBytes(Place(START), "run");
        WriteFileBytes(Place("a.dat"), "aaaa");
        WriteFileBytes(Place("b/c.dat"), "c");
        WriteFileBytes(Place("old.dat"), "o");
        if (!row.text.empty()) WriteFileBytes(ManifestPath(), row.text);
        updater.latest = TManifest::Parse(latestText);

        std::string printed;
        updater.installed = ReadInstalled(printed);
        EXPECT_EQ(printed, row.notice.empty() ? "" : NOTICE + row.notice + LINE_END);
        EXPECT_EQ(Paths(updater.NeededFiles()), row.needed);
        updater.RemoveDroppedFiles();
        std::vector<std::string> removed;
        // d.dat is left out of this list: it was never written, so it would wrongly count as
        // removed.
        for (const char* path : {"old.dat", "a.dat", "b/c.dat", START.c_str()}) {
            if (!Exists(Place(path))) removed.push_back(path);
        }
        EXPECT_EQ(removed, row.removed);
    }
}

// --- Needed files -----------------------------------------------------------

enum class TRecord { NONE, SAME, OTHER_DIGEST, OTHER_SIZE };
// CHANGED_SAME_LENGTH has other bytes but the listed size; FOLDER puts a folder where the file
// should be.
enum class TDisk { RIGHT, MISSING, LONGER, SHORTER, CHANGED_SAME_LENGTH, FOLDER };

struct TNeedCase {
    std::string path;
    TRecord record;  // how the installed manifest records the entry
    TDisk disk;      // what lies in the entry's place
    bool needed;
};

TEST_F(UpdatePlan, EntryIsNeededUnlessRecordedAndOfItsSizeOnDisk) {
    // 14 bytes long. The longer file on disk and the other recorded size are 15 bytes, the shorter
    // file is 13.
    const std::string content = "latest content";
    const std::vector<TNeedCase> cases = {
        {"held.dat", TRecord::SAME, TDisk::RIGHT, false},
        {"changed-same-length.dat", TRecord::SAME, TDisk::CHANGED_SAME_LENGTH, false},
        {"deleted.dat", TRecord::SAME, TDisk::MISSING, true},
        {"longer.dat", TRecord::SAME, TDisk::LONGER, true},
        {"shorter.dat", TRecord::SAME, TDisk::SHORTER, true},
        {"folder.dat", TRecord::SAME, TDisk::FOLDER, true},
        {"other-digest.dat", TRecord::OTHER_DIGEST, TDisk::RIGHT, true},
        {"other-size.dat", TRecord::OTHER_SIZE, TDisk::RIGHT, true},
        {"unrecorded.dat", TRecord::NONE, TDisk::RIGHT, true},
        {"unrecorded-missing.dat", TRecord::NONE, TDisk::MISSING, true},
    };
    TContents latest;
    TContents installed;
    std::vector<std::string> expected;
    for (const TNeedCase& row : cases) {
        latest[row.path] = content;
        // TRecord::NONE and TDisk::MISSING match none of these branches, so the entry stays
        // unrecorded or its file unwritten.
        if (row.record == TRecord::SAME) installed[row.path] = content;
        // The length stays at 14, so the digest alone tells this record from the latest entry.
        if (row.record == TRecord::OTHER_DIGEST) installed[row.path] = std::string(content.size(), 'x');
        if (row.record == TRecord::OTHER_SIZE) installed[row.path] = content + "!";
        if (row.disk == TDisk::RIGHT) WriteFileBytes(Place(row.path), content);
        if (row.disk == TDisk::LONGER) WriteFileBytes(Place(row.path), content + "+");
        if (row.disk == TDisk::SHORTER) WriteFileBytes(Place(row.path), content.substr(1));
        if (row.disk == TDisk::CHANGED_SAME_LENGTH) WriteFileBytes(Place(row.path), std::string(content.size(), '?'));
        if (row.disk == TDisk::FOLDER) WriteFileBytes(Place(row.path) + "/inside", content);
        if (row.needed) expected.push_back(row.path);
    }
    // Manifest adds the start program to both manifests with the same content, so with this file
    // on disk it is not needed and stays out of the expected list.
    WriteFileBytes(Place(START), "run");
    updater.latest = Manifest(latest);
    updater.installed = Manifest(installed);
    // The table is grouped by case, while the plan comes in path order.
    std::sort(expected.begin(), expected.end());

    const std::vector<TManifestFileRef> needed = updater.NeededFiles();

    EXPECT_EQ(Paths(needed), expected);
    for (const TManifestFileRef& file : needed) {
        EXPECT_EQ(file, updater.latest->files.at(file->path)) << "the needed list holds the latest entries themselves";
    }
    // The plan never looks at the bytes, so the changed file stays as it is.
    EXPECT_EQ(ReadFileBytes(Place("changed-same-length.dat")), std::string(content.size(), '?'));
}

TEST_F(UpdatePlan, FirstInstallationNeedsEveryEntryEvenWithTheRightFilesOnDisk) {
    const TContents files = {{"a.dat", "aaa"}, {"b/c.dat", "ccc"}, {START, "run"}};
    for (const auto& [path, content] : files) WriteFileBytes(Place(path), content);
    updater.latest = Manifest(files);
    // An empty manifest, as a game folder without an installed manifest gives. It records nothing,
    // so right bytes on disk do not spare a download.
    updater.installed = std::make_shared<TManifest>();
    EXPECT_EQ(Paths(updater.NeededFiles()), (std::vector<std::string>{"a.dat", "b/c.dat", START}));
}

TEST_F(UpdatePlan, DownloadOrderIsAscendingPathOrder) {
    updater.latest = Manifest({{"b.dat", "1"}, {"a/x.dat", "2"}, {"A.dat", "3"}, {"a.dat", "4"}});
    updater.installed = std::make_shared<TManifest>();
    // Paths compare byte by byte: "A" comes before "a", and "." before "/", which puts a.dat ahead
    // of a/x.dat.
    EXPECT_EQ(Paths(updater.NeededFiles()), (std::vector<std::string>{"A.dat", "a.dat", "a/x.dat", "b.dat", START}));
}

TEST_F(UpdatePlan, SameReleaseOnDiskNeedsNothingAndRemovesNothing) {
    const TContents files = {{"a.dat", "aaa"}, {"b/c.dat", "ccc"}, {START, "run"}};
    for (const auto& [path, content] : files) WriteFileBytes(Place(path), content);
    updater.latest = Manifest(files);
    updater.installed = Manifest(files);
    EXPECT_TRUE(updater.NeededFiles().empty());
    updater.RemoveDroppedFiles();
    for (const auto& [path, content] : files) EXPECT_EQ(ReadFileBytes(Place(path)), content) << path;
}

// --- Dropped files ----------------------------------------------------------

TEST_F(UpdatePlan, RemovesDroppedFilesOnlyAndLeavesFolders) {
    // already-gone.dat is recorded but never written below: a dropped file that is already missing
    // must not make the removal fail.
    updater.installed = Manifest({{"old.dat", "o"},
                                  {"last/only.dat", "l"},
                                  {"read-only.dat", "r"},
                                  {"now-a-folder.dat", "f"},
                                  {"already-gone.dat", "g"},
                                  {"kept.dat", "old digest"}});
    // kept.dat has a new size and digest here, yet it is not dropped, because only its path
    // decides that.
    updater.latest = Manifest({{"kept.dat", "new digest!"}});
    for (const std::string& path : std::vector<std::string>{"old.dat", "last/only.dat", "read-only.dat", "kept.dat", START}) {
        WriteFileBytes(Place(path), "x");
    }
    // The recorded path is now a folder. Removal must leave it and what it holds alone.
    WriteFileBytes(Place("now-a-folder.dat/inside.dat"), "x");
    // This file and the .part file are in neither manifest, so the removal has no claim on them.
    WriteFileBytes(Place("unlisted.dat"), "the player's");
    WriteFileBytes(Place("kept.dat.part"), "left by a failed install");
    // Windows refuses to delete a file marked read-only, while on Linux the rights of the folder
    // decide, so the case matters mostly on Windows.
    fs::permissions(Place("read-only.dat"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    updater.RemoveDroppedFiles();

    for (const char* path : {"old.dat", "last/only.dat", "read-only.dat"}) {
        EXPECT_FALSE(Exists(Place(path))) << path << " was dropped";
    }
    // "last" is the folder that held only the dropped last/only.dat; it stays although it is now
    // empty.
    for (const std::string& path : std::vector<std::string>{"last", "now-a-folder.dat/inside.dat", "unlisted.dat",
                                                            "kept.dat", "kept.dat.part", START}) {
        EXPECT_TRUE(Exists(Place(path))) << path << " must stay";
    }
}

TEST_F(UpdatePlan, FileThatCannotBeRemovedStopsTheWalk) {
    // Path order: C.dat, a.dat, a/x.dat, b.dat (no two differ in case alone,
    // which Windows would take for one file).
    updater.installed = Manifest({{"b.dat", "1"}, {"a/x.dat", "2"}, {"C.dat", "3"}, {"a.dat", "4"}});
    // Only the start program is in this manifest, so all four recorded files are dropped.
    updater.latest = Manifest({});
    for (const char* path : {"b.dat", "a/x.dat", "C.dat", "a.dat"}) WriteFileBytes(Place(path), "x");
    {
        // The file cannot be removed while this object lives. The inner block ends before the
        // checks of the files below.
        TPinnedFile pinned(Place("a/x.dat"));
        if (!pinned.Pinned()) GTEST_SKIP() << pinned.Why();
        try {
            updater.RemoveDroppedFiles();
            // Reached only when nothing was thrown; without it a walk that ignored the pinned file
            // would pass this block.
            ADD_FAILURE() << "the walk must fail";
        } catch (const TFailure& failure) {
            EXPECT_EQ(failure.Message(), "Cannot remove " + Place("a/x.dat") + ", which may be in use");
        }
    }

    // Files removed before the failure stay removed: the walk does not bring them back.
    EXPECT_FALSE(Exists(Place("C.dat")));
    EXPECT_FALSE(Exists(Place("a.dat")));
    EXPECT_TRUE(Exists(Place("a/x.dat")));
    EXPECT_TRUE(Exists(Place("b.dat"))) << "paths after the failing one are not examined";
}

}  // namespace
