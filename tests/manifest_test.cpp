// The manifest document: every rule and its message in the order they are
// tried, what an accepted document holds, and the comparison of entries.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/manifest.h"
#include "platform/failure.h"

namespace {

const std::string NOT_AN_OBJECT = "The update site sent a manifest that is not a JSON object";
const std::string NO_START = "The manifest names no program to start";
const std::string NO_FILES = "The manifest has no files";
const std::string START_NOT_HELD = "The manifest does not hold the program it starts";

std::string Outside(const std::string& path) {
    return "The manifest names a file outside the game folder: " + path;
}
std::string Wrongly(const std::string& path) {
    return "The manifest describes " + path + " wrongly";
}
std::string Twice(const std::string& path) {
    return "The manifest names " + path + " twice";
}

const std::string SHA = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string SHA_UPPER = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// A JSON string holding the text.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string Entry(const std::string& path, const std::string& sizeJson = "1",
                  const std::string& shaJson = Quoted(SHA)) {
    return "{\"path\": " + Quoted(path) + ", \"size\": " + sizeJson + ", \"sha256\": " + shaJson + "}";
}

std::string Document(const std::string& start, const std::string& filesJson) {
    return "{\"start\": " + Quoted(start) + ", \"files\": [" + filesJson + "]}";
}

struct TEntry {
    std::string path;
    std::int64_t size;
    std::string sha256;
};

struct TParseCase {
    std::string what;
    std::string document;
    std::string failure;  // empty: accepted, holding start and files
    std::string start = "";
    std::vector<TEntry> files = {};
};

const char* const REFUSED_PATHS[] = {
    "", "/a", "a/", "a//b", "a/./b", ".", "..", "a/../b", ".config/x", "name.",
    "a b", "C:x", "a~b", "a\\b", "caf\xC3\xA9",
};
const char* const ACCEPTED_PATHS[] = {
    "a", "a..b", "data1.2/file_3-x.bin", "A.TXT", "CON", "manifest.json",
};

std::vector<TParseCase> ParseCases() {
    const std::string a = Entry("a");
    const std::string bom = "\xEF\xBB\xBF";
    const std::string overInt64 = "9223372036854775808";
    std::vector<TParseCase> cases = {
        {"empty text", "", NOT_AN_OBJECT},
        {"top-level array", "[]", NOT_AN_OBJECT},
        {"top-level string", "\"a\"", NOT_AN_OBJECT},
        {"top-level number", "12", NOT_AN_OBJECT},
        {"object and more", Document("a", a) + " x", NOT_AN_OBJECT},
        {"two objects", Document("a", a) + Document("a", a), NOT_AN_OBJECT},
        {"byte order mark", bom + Document("a", a), NOT_AN_OBJECT},
        {"size over int64", Document("a", Entry("a", overInt64)), NOT_AN_OBJECT},
        {"escaped NUL", Document("a", a + "," + Entry("b") + ", \"x\\u0000\""), NOT_AN_OBJECT},

        {"neither start nor files", "{}", NO_START},
        {"start missing", "{\"files\": [" + a + "]}", NO_START},
        {"start a number", "{\"start\": 5, \"files\": [" + a + "]}", NO_START},
        {"start null", "{\"start\": null, \"files\": [" + a + "]}", NO_START},
        {"start empty", Document("", a), NO_START},
        {"start unsafe before files missing", "{\"start\": \"../a\"}", NO_START},

        {"files missing", "{\"start\": \"a\"}", NO_FILES},
        {"files null", "{\"start\": \"a\", \"files\": null}", NO_FILES},
        {"files an object", "{\"start\": \"a\", \"files\": {\"a\": " + a + "}}", NO_FILES},
        {"files a string", "{\"start\": \"a\", \"files\": \"a\"}", NO_FILES},

        {"files empty", Document("a", ""), START_NOT_HELD},
        {"files without objects", Document("a", "1, \"a\", null, [" + a + "], true"), START_NOT_HELD},
        {"start listed in another case", Document("Game.exe", Entry("game.exe")), START_NOT_HELD},
        {"start not listed", Document("a", Entry("b")), START_NOT_HELD},

        // Entries are checked one by one before start is looked up.
        {"bad entry before start lookup", Document("a", Entry("b", "-1")), Wrongly("b")},
        {"earlier entry wins", Document("a", Entry("b", "-1") + "," + Entry("/c")), Wrongly("b")},
        {"earlier entry wins 2", Document("a", Entry("/c") + "," + Entry("b", "-1")), Outside("/c")},
        {"duplicate before later bad", Document("a", a + "," + a + "," + Entry("/c")), Twice("a")},
        {"path before digest", Document("a", Entry("a/", "-1", "\"x\"")), Outside("a/")},
        {"entry without path", Document("a", "{\"size\": 1, \"sha256\": " + Quoted(SHA) + "}"), Outside("")},
        {"path a number", Document("a", "{\"path\": 7, \"size\": 1, \"sha256\": " + Quoted(SHA) + "}"),
         Outside("")},
        {"size -1", Document("a", Entry("a", "-1")), Wrongly("a")},
        {"sha256 of 63", Document("a", Entry("a", "1", Quoted(SHA.substr(1)))), Wrongly("a")},
        {"sha256 of 65", Document("a", Entry("a", "1", Quoted(SHA + "0"))), Wrongly("a")},
        {"sha256 missing", Document("a", "{\"path\": \"a\", \"size\": 1}"), Wrongly("a")},
        {"sha256 a number", Document("a", Entry("a", "1", "5")), Wrongly("a")},
        // The length counts UTF-16 code units, not bytes.
        {"sha256 of 64 bytes, 32 units", Document("a", Entry("a", "1", Quoted(Repeat("\xC3\xA9", 32)))),
         Wrongly("a")},
        {"same path twice", Document("a", a + "," + Entry("a", "2")), Twice("a")},

        {"minimal", Document("a", a), "", "a", {{"a", 1, SHA}}},
        {"NUL ends what is read", Document("a", a) + std::string(1, '\0') + "not json {[", "", "a",
         {{"a", 1, SHA}}},
        {"white space after", "\n " + Document("a", a) + " \r\n\t", "", "a", {{"a", 1, SHA}}},
        {"start given twice", "{\"start\": \"a\", \"start\": \"b\", \"files\": [" + a + "," + Entry("b") + "]}",
         "", "b", {{"a", 1, SHA}, {"b", 1, SHA}}},
        {"path given twice",
         Document("y", "{\"path\": \"x\", \"path\": \"y\", \"size\": 1, \"sha256\": " + Quoted(SHA) + "}"), "",
         "y", {{"y", 1, SHA}}},
        {"other members ignored",
         "{\"version\": 3, \"start\": \"a\", \"files\": [{\"path\": \"a\", \"mode\": \"x\", \"size\": 1, "
         "\"sha256\": " + Quoted(SHA) + "}]}",
         "", "a", {{"a", 1, SHA}}},
        {"non-objects passed over", Document("a", "1, \"s\", null, [], " + a + ", true"), "", "a",
         {{"a", 1, SHA}}},
        {"cases are two entries", Document("Game.exe", Entry("Game.exe") + "," + Entry("game.exe")), "",
         "Game.exe", {{"Game.exe", 1, SHA}, {"game.exe", 1, SHA}}},
        {"a and a/b", Document("a", Entry("a/b") + "," + a), "", "a", {{"a", 1, SHA}, {"a/b", 1, SHA}}},
        {"sizes not integers read 0",
         Document("a", Entry("a", "12.0") + "," + Entry("b", "\"12\"") + "," + Entry("c", "true") + "," +
                           Entry("d", "null") + "," + "{\"path\": \"e\", \"sha256\": " + Quoted(SHA) + "}"),
         "", "a", {{"a", 0, SHA}, {"b", 0, SHA}, {"c", 0, SHA}, {"d", 0, SHA}, {"e", 0, SHA}}},
        {"size 0 and largest", Document("a", Entry("a", "0") + "," + Entry("b", "9223372036854775807")), "",
         "a", {{"a", 0, SHA}, {"b", INT64_MAX, SHA}}},
        {"upper-case digest held lower", Document("a", Entry("a", "1", Quoted(SHA_UPPER))), "", "a",
         {{"a", 1, SHA}}},
        {"digest not hexadecimal", Document("a", Entry("a", "1", Quoted(Repeat("zZ-", 21) + "Q"))), "", "a",
         {{"a", 1, Repeat("zz-", 21) + "q"}}},
        {"digest of 64 units in 128 bytes", Document("a", Entry("a", "1", Quoted(Repeat("\xC3\x89", 64)))),
         "", "a", {{"a", 1, Repeat("\xC3\xA9", 64)}}},
        {"digest of 32 surrogate pairs",
         Document("a", Entry("a", "1", Quoted(Repeat("\xF0\x9F\x98\x80", 32)))), "", "a",
         {{"a", 1, Repeat("\xF0\x9F\x98\x80", 32)}}},
        // Held in ascending key order, whatever the order in the document.
        {"key order",
         Document("data0", Entry("data_x") + "," + Entry("data0") + "," + Entry("data/a.bin") + "," +
                               Entry("data.bin") + "," + Entry("data-old.bin") + "," + Entry("Game.exe")),
         "", "data0",
         {{"Game.exe", 1, SHA}, {"data-old.bin", 1, SHA}, {"data.bin", 1, SHA}, {"data/a.bin", 1, SHA},
          {"data0", 1, SHA}, {"data_x", 1, SHA}}},
    };
    for (const std::string path : REFUSED_PATHS) {
        cases.push_back({"refused start " + Quoted(path), Document(path, a), NO_START});
        cases.push_back({"refused entry " + Quoted(path), Document("a", Entry(path) + "," + a), Outside(path)});
    }
    for (const std::string path : ACCEPTED_PATHS) {
        cases.push_back({"accepted " + Quoted(path), Document(path, Entry(path)), "", path, {{path, 1, SHA}}});
    }
    return cases;
}

// The failure message, or the empty text when the document is accepted.
std::string ParseFailure(const std::string& document, std::shared_ptr<TManifest>& manifest) {
    try {
        manifest = TManifest::Parse(document);
        return "";
    } catch (const TFailure& failure) {
        return failure.Message();
    }
}

std::vector<TEntry> HeldEntries(const TManifest& manifest) {
    std::vector<TEntry> entries;
    for (const auto& [key, file] : manifest.files) {
        EXPECT_EQ(key, file->path);
        entries.push_back({file->path, file->size, file->sha256});
    }
    return entries;
}

bool operator==(const TEntry& a, const TEntry& b) {
    return a.path == b.path && a.size == b.size && a.sha256 == b.sha256;
}

void PrintTo(const TEntry& entry, std::ostream* out) {
    *out << "{" << entry.path << ", " << entry.size << ", " << entry.sha256 << "}";
}

}  // namespace

TEST(ManifestParse, RulesInOrderAndWhatIsHeld) {
    for (const TParseCase& c : ParseCases()) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<TManifest> manifest;
        EXPECT_EQ(ParseFailure(c.document, manifest), c.failure) << c.document;
        if (!c.failure.empty()) continue;
        ASSERT_NE(manifest, nullptr);
        EXPECT_EQ(manifest->text, c.document);
        EXPECT_EQ(manifest->start, c.start);
        EXPECT_EQ(HeldEntries(*manifest), c.files);
    }
}

TEST(ManifestParse, IsSafePathAgreesWithTheRules) {
    for (const std::string path : REFUSED_PATHS) EXPECT_FALSE(TManifest::IsSafePath(path)) << path;
    for (const std::string path : ACCEPTED_PATHS) EXPECT_TRUE(TManifest::IsSafePath(path)) << path;
}

TEST(ManifestHolds, SamePathDigestAndSize) {
    const TManifestRef installed = TManifest::Parse(
        Document("a", Entry("a", "5") + "," + Entry("b", "0", Quoted(SHA_UPPER))));
    const TManifestFile same{"a", 5, SHA};
    struct THoldsCase {
        std::string what;
        TManifestFile file;
        bool held;
    };
    const THoldsCase cases[] = {
        {"same path, digest and size", same, true},
        {"digest lowered on both sides", {"b", 0, SHA}, true},
        {"other size", {"a", 6, SHA}, false},
        {"other digest", {"a", 5, std::string(64, '0')}, false},
        {"digest in another case", {"a", 5, SHA_UPPER}, false},
        {"path in another case", {"A", 5, SHA}, false},
        {"path not listed", {"c", 5, SHA}, false},
    };
    for (const THoldsCase& c : cases) {
        EXPECT_EQ(installed->Holds(c.file), c.held) << c.what;
    }
    EXPECT_FALSE(TManifest().Holds(same));
}

TEST(ManifestAdd, RefusesAPathThatIsThere) {
    TManifest manifest;
    manifest.Add(std::make_shared<TManifestFile>(TManifestFile{"a", 1, SHA}));
    manifest.Add(std::make_shared<TManifestFile>(TManifestFile{"A", 2, SHA}));
    try {
        manifest.Add(std::make_shared<TManifestFile>(TManifestFile{"a", 3, SHA}));
        ADD_FAILURE() << "a second \"a\" was added";
    } catch (const TFailure& failure) {
        EXPECT_EQ(failure.Message(), Twice("a"));
    }
    ASSERT_EQ(manifest.files.size(), 2u);
    EXPECT_EQ(manifest.files.at("a")->size, 1);
}
