// Polling an attempt to its end, and folder snapshots.
#include "tests/support/update_attempt.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/captured_output.h"
#include "tests/support/temp_folder.h"

namespace {

// Polls an updater until it is done or has failed, then waits for the worker's reference to go,
// both under one deadline. The snapshots map relative paths to bytes, so whole folders compare
// with ==.
constexpr auto ATTEMPT_LIMIT = std::chrono::seconds(60);
constexpr auto POLL = std::chrono::milliseconds(1);

}  // namespace

TAttemptEnd RunToEnd(const std::shared_ptr<TUpdater>& updater, const TCapturedOutput* output) {
    TAttemptEnd end;
    const auto limit = std::chrono::steady_clock::now() + ATTEMPT_LIMIT;
    while (std::chrono::steady_clock::now() < limit) {
        end.fraction = updater->Progress(end.failure, end.done);
        // Compares with the last value only: polls of 0, 0, 0.2 leave {0, 0.2}.
        if (end.fractions.empty() || end.fractions.back() != end.fraction) end.fractions.push_back(end.fraction);
        // Taken straight after the poll that showed the failure, so a line printed much later
        // would be absent here.
        if (!end.failure.empty() && output) end.outputAtFailure = output->Text();
        if (end.done == 1 || !end.failure.empty()) {
            end.finished = true;
            break;
        }
        std::this_thread::sleep_for(POLL);
    }
    // The worker holds its own reference until its very end.
    while (end.finished && updater.use_count() > 1 && std::chrono::steady_clock::now() < limit) {
        // A count of 1 is the caller's own reference; a second copy held by the caller would
        // stretch this to the deadline.
        std::this_thread::sleep_for(POLL);
    }
    return end;
}

std::map<std::string, std::string> FilesUnder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        // generic_string separates with '/' on Windows too, so keys match manifest paths.
        files[fs::relative(entry.path(), folder).generic_string()] = ReadFileBytes(entry.path().string());
    }
    return files;
}

std::map<std::string, std::string> WithManifest(std::map<std::string, std::string> files, const std::string& manifest) {
    files[TUpdater::MANIFEST_NAME] = manifest;
    return files;
}
