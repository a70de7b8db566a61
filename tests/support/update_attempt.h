// Drives one update attempt from outside, as the front end does: polls
// Progress until the attempt reaches a final state, and keeps what it saw.
// Also a snapshot of the regular files under a folder, to compare game folders.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/updater.h"

class TCapturedOutput;

struct TAttemptEnd {
    bool finished = false;       // a final state was reached in time
    std::string failure;         // as Progress gave it at the end
    std::int32_t done = 0;
    float fraction = 0.0F;
    std::vector<float> fractions;      // every distinct fraction seen, in order
    std::string outputAtFailure;       // the captured output when the failure was first seen
};

// Polls until the done flag or a failure shows (at most a minute), then waits
// until the worker has let go of the updater, so that it has cleaned up.
TAttemptEnd RunToEnd(const std::shared_ptr<TUpdater>& updater, const TCapturedOutput* output = nullptr);

// Relative path -> content of every regular file under the folder.
std::map<std::string, std::string> FilesUnder(const std::string& folder);
// The release's files with its manifest beside them: what FilesUnder gives
// for a game folder after the release was installed.
std::map<std::string, std::string> WithManifest(std::map<std::string, std::string> files, const std::string& manifest);
