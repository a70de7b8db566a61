// The program's top level: the one-time set-up, the command line into the
// update site's address and the game's arguments, then the launcher's Run.
#include "frontend/launcher.h"

#include "engine/updater.h"
#include "frontend/stone_screen.h"
#include "platform/failure.h"
#include "platform/process.h"
#include "platform/program_folder.h"

namespace {

// Windows command-line rules, read backwards: backslashes count only before a
// quote, where each must be doubled to stay a backslash.
void AppendBackslashes(std::string& out, std::size_t count, bool beforeQuote) {
    out.append(beforeQuote ? 2 * count : count, '\\');
}

}  // namespace

std::string QuotedArgument(const std::string& argument) {
    std::string out = " \"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        AppendBackslashes(out, backslashes, c == '"');
        backslashes = 0;
        if (c == '"') out += '\\';
        out += c;
    }
    AppendBackslashes(out, backslashes, true);
    out += '"';
    return out;
}

void TLauncher::ReadCommandLine(const std::vector<std::string>& arguments) {
    std::string site = SITE;
    std::size_t i = 0;
    while (i < arguments.size()) {
        if (arguments[i] == "--from") {
            if (i + 1 >= arguments.size()) throw TFailure("--from needs the URL of an update site");
            site = arguments[i + 1];
            i += 2;
        } else {
            gameArguments += QuotedArgument(arguments[i]);
            i += 1;
        }
    }
    siteUrl = site + "/" + PLATFORM;
}

void Main() {
    ProcessServiceInit();
    UpdaterFileInit();
    StoneScreenInit();
    TLauncher launcher;
    const std::vector<std::string>& arguments = ProgramArguments();
    launcher.ReadCommandLine(std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()));
    launcher.Run();
}
