// The game's start and the relay of its output: the start program that the
// new manifest names runs in the game folder with the passed-on arguments;
// its standard output and error reach the launcher's standard output as they come.
#include "frontend/launcher.h"

#include "engine/updater.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "platform/text.h"

void TLauncher::PlayGame() {
    const std::string& start = updater->latest->start;
    const std::string program = ProgramFolder() + "/" + GAME_FOLDER + "/" + start;
    // The program's token on a command line is grouped by quotes and has no
    // escape for one: a path holding a quote would name another program.
    std::shared_ptr<TProcess> game;
    if (program.find('"') == std::string::npos) game = TProcess::Create("\"" + program + "\"" + gameArguments, 0);
    if (!game) throw TFailure("Cannot start " + start);
    while (game->Status() == 1) {
        PassOn(*game->pipe);
        PassOn(*game->err);
        SleepMillis(50);
    }
    // What the game wrote just before its end is still waiting.
    PassOn(*game->pipe);
    PassOn(*game->err);
}

void TLauncher::PassOn(const TPipeStream& pipe) {
    while (pipe.ReadAvail() != 0) {
        // Each chunk is decoded on its own, as it came.
        StandardOutput().Write(StringFromUtf8(pipe.ReadPipe()));
        StandardOutput().Flush();
    }
}
