// A private Wine prefix for a test program of the Linux build that runs the
// Windows build's programs (the Windows build has no body for it). It is
// prepared once, by scripts/prepare-wine-prefix.sh under this process's
// display, and its server keeps running, so that each program starts quickly.
// The constructor names it in this process's environment, with Wine's debug
// output off and a UTF-8 locale (so that arguments beyond ASCII reach the
// Windows side as they are): programs started from here run in it. The
// server is ended and the prefix removed when the object goes.
//
//     TWinePrefix wine;
//     RunProgram(TWinePrefix::Command({folder / "game.exe", "an argument"}));
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

class TWinePrefix {
public:
    // Throws std::runtime_error when the preparation fails.
    TWinePrefix();
    ~TWinePrefix();
    TWinePrefix(const TWinePrefix&) = delete;
    TWinePrefix& operator=(const TWinePrefix&) = delete;

    const std::string& Path() const { return folder.Path(); }
    // The argv that runs a Windows program (argv[0], its Unix path) under Wine.
    static std::vector<std::string> Command(const std::vector<std::string>& argv);

private:
    TTempFolder folder;
};
