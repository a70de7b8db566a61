// One update attempt. TUpdater::Start makes it and starts its worker thread,
// which fetches and validates the site's manifest, installs the needed files,
// removes the dropped ones, stores the new manifest and sets the done flag;
// any failure ends the attempt with its text printed and published. The front
// end polls Progress once a frame. An updater lives as long as the front end
// or its worker holds it; the worker is never joined.
//
// The operations are implemented by group: updater_site.cpp (site client),
// updater_install.cpp (installation of one file), updater_plan.cpp (update
// plan), updater_worker.cpp (start, worker, attempt, progress, failure).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/manifest.h"

// The HTTP handle's owner (engine/curl_easy.h); its header, with libcurl's
// and the system's under it, stays out of the front end.
class TCurlEasy;

class TUpdater {
public:
    static constexpr const char* MANIFEST_NAME = "manifest.json";
    static constexpr std::int32_t CONNECT_SECONDS = 10;
    static constexpr std::int32_t STALL_SECONDS = 20;
    static constexpr const char* CERTIFICATES = "../cacert.pem";
    // Older libcurl versions follow redirects without end unless told.
    static constexpr std::int32_t MAX_REDIRECTS = 30;
    // A byte array has a 32-bit signed length.
    static constexpr std::int64_t MAX_BYTES = 2147483647;
    // What FetchBytes is told when nothing says how long the body will be.
    static constexpr std::int64_t UNKNOWN_SIZE = -1;

    std::string siteUrl;
    std::string folder;
    TManifestRef installed;
    TManifestRef latest;
    std::thread::id thread;
    std::unique_ptr<TCurlEasy> curl;
    std::mutex lock;
    std::int64_t doneBytes = 0;   // guarded by lock
    std::int64_t totalBytes = 0;  // guarded by lock
    std::int32_t isDone = 0;      // guarded by lock
    std::string failure;          // guarded by lock

    TUpdater();
    virtual ~TUpdater();
    TUpdater(const TUpdater&) = delete;
    TUpdater& operator=(const TUpdater&) = delete;

    // The operations in the order of the attempt's life; the file that holds
    // each is named beside it.
    static std::shared_ptr<TUpdater> Start(const std::string& siteUrl, const std::string& folder);  // worker
    static void Run(std::shared_ptr<TUpdater> updater);                                              // worker
    void Update();                                                                                   // worker
    TManifestRef InstalledManifest();                                                                // plan
    std::vector<TManifestFileRef> NeededFiles();                                                     // plan
    void Install(const TManifestFile& file);                                                         // install
    void RemoveDroppedFiles();                                                                       // plan
    virtual void MakeRunnable(const std::string& path);                                              // install
    static void SaveBytes(std::string_view bytes, const std::string& path);                          // install
    std::string FetchText(const std::string& name);                                                  // site
    void OpenConnection();                                                                           // site
    // The body at the address, held by `curl` until the next fetch or the end
    // of the attempt; throws libcurl's text + "." when the transfer fails.
    // `size` is the length the body should have, or UNKNOWN_SIZE: room for it
    // is made before the transfer, and a longer body ends the transfer early
    // and gives its first min(size, MAX_BYTES) + 1 bytes back, so that a size
    // test fails. A body of unknown size past MAX_BYTES fails as a refused write.
    std::string_view FetchBytes(const std::string& address, std::int64_t size = UNKNOWN_SIZE);      // site
    static std::string Sha256(std::string_view bytes);                                               // site
    void Fail(const std::string& message);                                                           // worker
    // Gives the failure text and the done flag; returns the completed fraction.
    float Progress(std::string& failureText, std::int32_t& done);                                    // worker
};

// The engine's one-time start-up: libcurl's global state and the CA bundle
// registered under TUpdater::CERTIFICATES. A second call does nothing.
void UpdaterFileInit();
