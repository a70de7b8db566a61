// The launcher: reads the command line into the update site's address and the
// game's arguments, runs the stone-wall window while update attempts run and
// are retried, and starts the game and relays its output once one succeeded.
//
// command_line.cpp: Main and the command line; launcher.cpp: the frame loop;
// game_relay.cpp: the game's start and the relay of its output.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform_word.h"

class TUpdater;
class TPipeStream;

class TLauncher {
public:
    static constexpr const char* TITLE = "Project Tarn";
    static constexpr const char* SITE = "https://updates.example.com/client";
    static constexpr const char* GAME_FOLDER = "game";
    // The platform word of the site address: the release for the system of this build.
    static constexpr const char* PLATFORM = PLATFORM_WORD;

    std::shared_ptr<TUpdater> updater;
    std::string siteUrl;
    std::string gameArguments;

    virtual ~TLauncher() = default;

    // Sets siteUrl and gameArguments from the arguments after the program's
    // name; throws TFailure("--from needs the URL of an update site").
    void ReadCommandLine(const std::vector<std::string>& arguments);

    virtual void Run();
    virtual void StartUpdate();
    virtual void PlayGame();
    static void PassOn(const TPipeStream& pipe);
};

// One argument for a Windows command line: a blank and the argument in double
// quotes, with inner quotes and the backslashes before a quote escaped so that
// the game receives exactly the argument given.
std::string QuotedArgument(const std::string& argument);

// The program's top level: the one-time set-up, the command line, Run.
void Main();
