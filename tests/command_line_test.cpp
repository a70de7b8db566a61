// The command line: the update site's address and the arguments for the game,
// and the end of the real executable when "--from" has no value.
#include <filesystem>

#include <gtest/gtest.h>

#include "frontend/launcher.h"
#include "platform/failure.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The address of the release for this build's system under the base address.
std::string Site(const std::string& base) {
    return base + "/" + TLauncher::PLATFORM;
}

const std::string DEFAULT_SITE = Site(TLauncher::SITE);

struct TCommandLineCase {
    // Without the program's own path in front: the first element is already an argument.
    std::vector<std::string> arguments;
    std::string siteUrl;
    // One space stands before each quoted argument, the first included; empty when the game gets
    // none.
    std::string gameArguments;
};

}  // namespace

TEST(CommandLine, SiteAddressAndGameArguments) {
    // The last --from wins, and what follows it is its value whatever it looks like: of two --from
    // in a row the second is the address. Only the exact spelling counts, so --FROM and --from=y
    // go to the game. The byte E9 alone is malformed UTF-8 and is passed on undecoded.
    const TCommandLineCase cases[] = {
        {{}, DEFAULT_SITE, ""},
        {{"one", "two words", "three"}, DEFAULT_SITE, R"( "one" "two words" "three")"},
        {{"a", "--from", "https://site.test/x", "b"}, Site("https://site.test/x"), R"( "a" "b")"},
        {{"--from", "A", "--from", "B"}, Site("B"), ""},
        {{"--from", "--from"}, Site("--from"), ""},
        {{"--from", ""}, Site(""), ""},
        {{"--from", "https://site.test/"}, Site("https://site.test/"), ""},
        {{"--FROM", "x", "--from=y"}, DEFAULT_SITE, R"( "--FROM" "x" "--from=y")"},
        {{"caf\xE9"}, DEFAULT_SITE, " \"caf\xE9\""},
    };
    for (const TCommandLineCase& c : cases) {
        TLauncher launcher;
        launcher.ReadCommandLine(c.arguments);
        EXPECT_EQ(launcher.siteUrl, c.siteUrl) << testing::PrintToString(c.arguments);
        EXPECT_EQ(launcher.gameArguments, c.gameArguments) << testing::PrintToString(c.arguments);
    }
}

TEST(CommandLine, FromWithoutValueFails) {
    // In the second list the first --from takes "x"; that earlier address does not excuse the last
    // one, which has nothing after it.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--from"}, std::vector<std::string>{"a", "--from", "x", "--from"}}) {
        TLauncher launcher;
        try {
            launcher.ReadCommandLine(arguments);
            ADD_FAILURE() << "no failure for " << testing::PrintToString(arguments);
        } catch (const TFailure& failure) {
            EXPECT_EQ(failure.Message(), "--from needs the URL of an update site");
        }
    }
}

// The game receives exactly the argument given: quotes inside are escaped and
// backslashes doubled only where they precede a quote.
TEST(CommandLine, ArgumentQuoting) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", R"( "plain")"},
        {"two words", R"( "two words")"},
        {"", R"( "")"},
        {R"(say "hi")", R"( "say \"hi\"")"},
        {R"(C:\path\)", R"( "C:\path\\")"},
        {R"(a\\"b)", R"( "a\\\\\"b")"},
        {R"(a\b)", R"( "a\b")"},
        {"tab\there", " \"tab\there\""},
    };
    for (const auto& [argument, quoted] : cases) {
        EXPECT_EQ(QuotedArgument(argument), quoted) << argument;
    }
}

TEST(CommandLine, RealExecutableEndsWhenFromHasNoValue) {
    TTempFolder folder;
    const std::string name = fs::path(TARN_LAUNCHER_PATH).filename().string();
    const std::string launcher = folder / name;
    fs::copy_file(TARN_LAUNCHER_PATH, launcher);
    TProgramResult result = RunProgram({launcher, "--from"});
    EXPECT_EQ(result.error, "--from needs the URL of an update site");
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.output, "");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.Path())) left.push_back(entry.path().filename().string());
    // The folder held only the copy, so one name left shows that the program ended before it made
    // anything beside itself.
    EXPECT_EQ(left, std::vector<std::string>{name});
}
