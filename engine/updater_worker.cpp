// The update attempt on its worker thread: the start, the order of the steps,
// the folder lock that keeps other attempts off the game folder meanwhile,
// the one catch that turns any failure into the published failure text, and
// the progress numbers that the front end reads under the lock.
#include <exception>
#include <limits>
#include <system_error>

#include "engine/updater.h"
#include "engine/curl_easy.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/folder_lock.h"

namespace {

const char* const CANNOT_START = "The update cannot be started";

// The sum, held at the largest value instead of overflowing: a total that big
// only arises from sizes that fail their size test anyway.
std::int64_t AddHeld(std::int64_t total, std::int64_t size) {
    if (size > std::numeric_limits<std::int64_t>::max() - total) return std::numeric_limits<std::int64_t>::max();
    return total + size;
}

}  // namespace

// Here, where the HTTP handle's owner is a complete type.
TUpdater::TUpdater() = default;
TUpdater::~TUpdater() = default;

std::shared_ptr<TUpdater> TUpdater::Start(const std::string& siteUrl, const std::string& folder) {
    auto updater = std::make_shared<TUpdater>();
    updater->siteUrl = siteUrl;
    updater->folder = folder;
    try {
        // The worker holds its own reference, so the updater outlives whichever side lets go first.
        std::thread worker(Run, updater);
        updater->thread = worker.get_id();
        worker.detach();
    } catch (const std::system_error&) {
        // No worker will ever publish anything: end the attempt here, so the front end can offer a retry.
        updater->Fail(CANNOT_START);
    }
    return updater;
}

void TUpdater::Run(std::shared_ptr<TUpdater> updater) {
    updater->OpenConnection();
    try {
        updater->Update();
    } catch (...) {
        updater->Fail(FailureText(std::current_exception()));
    }
    if (updater->curl) updater->curl->cleanup();
}

void TUpdater::Update() {
    const std::string text = FetchText(MANIFEST_NAME);
    latest = TManifest::Parse(text);
    {
        // One attempt at a time works on the game folder, also across
        // launchers: another one waits here until this one has stored its
        // manifest or failed, then plans against what this one installed.
        const TFolderLock folderLock(folder);
        installed = InstalledManifest();
        const std::vector<TManifestFileRef> needed = NeededFiles();
        {
            const std::lock_guard<std::mutex> hold(lock);
            totalBytes = 0;
            for (const TManifestFileRef& file : needed) totalBytes = AddHeld(totalBytes, file->size);
        }
        for (const TManifestFileRef& file : needed) Install(*file);
        RemoveDroppedFiles();
        WriteTextFile(latest->text, folder + "/" + MANIFEST_NAME, true);
    }
    {
        const std::lock_guard<std::mutex> hold(lock);
        isDone = 1;
    }
}

float TUpdater::Progress(std::string& failureText, std::int32_t& done) {
    const std::lock_guard<std::mutex> hold(lock);
    failureText = failure;
    done = isDone;
    if (totalBytes == 0) return 0.0F;
    return static_cast<float>(static_cast<double>(doneBytes) / static_cast<double>(totalBytes));
}

void TUpdater::Fail(const std::string& message) {
    // The line is out before the front end can see the text.
    PrintLine(message);
    const std::lock_guard<std::mutex> hold(lock);
    failure = message;
}
