// The update benchmark's own program, driven by bench/run.sh: makes synthetic
// releases, runs whole update attempts against a site as the launcher does
// (one process per attempt, timed from its start to its end, with its peak
// memory), and measures the floors of an install over the same files: the
// fetch alone through a handle with the engine's options, the digest alone in
// memory, and the write and rename alone.
//
//   bench_update make FOLDER COUNT SIZE [CHANGED]   a release of COUNT files of SIZE bytes
//   bench_update engine SITE_URL GAME CA_PEM        one attempt in a process of its own
//   bench_update install SITE_URL GAME CA_PEM       the attempt itself (what `engine` starts)
//   bench_update fetch SITE_URL RELEASE CA_PEM      the manifest and every file, bodies thrown away
//   bench_update hash RELEASE                       SHA-256 of every release file in memory
//   bench_update write RELEASE GAME                 one part-file write and one rename per file
//
// Each prints one line of name=value figures; seconds are wall-clock seconds.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/curl_easy.h"
#include "engine/updater.h"
#include "platform/embedded_files.h"
#include "platform/files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

const char* const START = "bin/game";
// How often the progress is looked at: the front end looks once a frame
// (16 ms), which adds up to a frame to what the player sees; the bench looks
// often enough to see the engine's own end.
constexpr auto POLL = std::chrono::milliseconds(1);

double SecondsSince(TClock::time_point begin) {
    return std::chrono::duration<double>(TClock::now() - begin).count();
}

// Bytes that neither compress nor repeat between files: xorshift from a per-file seed.
std::string FileBytes(std::uint64_t seed, std::int64_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        for (std::size_t k = 0; k < 8 && i + k < bytes.size(); ++k) bytes[i + k] = static_cast<char>(state >> (8 * k));
    }
    return bytes;
}

void WriteWhole(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

std::string FilePath(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "data/%02d/%05d.bin", index % 100, index);
    return name;
}

// The release; the file numbered `changed` (if any) gets other bytes of the same size.
int Make(const std::string& folder, int count, std::int64_t size, int changed) {
    std::string entries;
    auto add = [&](const std::string& path, const std::string& bytes) {
        WriteWhole(folder + "/" + path, bytes);
        if (!entries.empty()) entries += ",\n";
        entries += "{\"path\": \"" + path + "\", \"size\": " + std::to_string(bytes.size()) + ", \"sha256\": \"" +
                   TUpdater::Sha256(bytes) + "\"}";
    };
    add(START, "#!/bin/sh\n");
    for (int index = 0; index < count; ++index) {
        add(FilePath(index), FileBytes(static_cast<std::uint64_t>(index) + (index == changed ? 1000000 : 0), size));
    }
    WriteWhole(folder + "/" + TUpdater::MANIFEST_NAME, "{\"start\": \"" + std::string(START) + "\", \"files\": [\n" +
                                                           entries + "\n]}\n");
    return 0;
}

// The release's manifest, read from the folder that the site serves.
TManifestRef Release(const std::string& folder) {
    return TManifest::Parse(ReadWhole(folder + "/" + TUpdater::MANIFEST_NAME));
}

// Runs the work on every release file, one file in memory at a time as the
// engine holds them; only the work is timed, not the reading. Gives the seconds.
template <typename TWork>
double TimedOverFiles(const std::string& release, std::int64_t& bytes, std::size_t& files, TWork work) {
    const TManifestRef manifest = Release(release);
    std::string content;
    double seconds = 0;
    bytes = 0;
    files = 0;
    for (const auto& [path, file] : manifest->files) {
        content = ReadWhole(release + "/" + path);
        const TClock::time_point begin = TClock::now();
        if (!work(path, content)) return -1;
        seconds += SecondsSince(begin);
        bytes += static_cast<std::int64_t>(content.size());
        ++files;
    }
    return seconds;
}

// The bench authority as the only one trusted: registered before the engine's own bundle.
void TrustOnly(const std::string& caPem) {
    static const std::string pem = ReadWhole(caPem);
    AddEmbeddedFile(TUpdater::CERTIFICATES, reinterpret_cast<const unsigned char*>(pem.data()),
                    static_cast<std::int64_t>(pem.size()));
    UpdaterFileInit();
}

int Install(const std::string& siteUrl, const std::string& game, const std::string& caPem) {
    TrustOnly(caPem);
    const TClock::time_point begin = TClock::now();
    std::shared_ptr<TUpdater> updater = TUpdater::Start(siteUrl, game);
    std::string failure;
    std::int32_t done = 0;
    while (updater->Progress(failure, done), failure.empty() && done == 0) std::this_thread::sleep_for(POLL);
    const double seconds = SecondsSince(begin);
    if (!failure.empty()) {
        std::fprintf(stderr, "the update failed: %s\n", failure.c_str());
        return 1;
    }
    std::int64_t bytes = 0;
    {
        const std::lock_guard<std::mutex> hold(updater->lock);
        bytes = updater->totalBytes;
    }
    std::printf("attempt_seconds=%.3f bytes=%lld files=%zu ", seconds, static_cast<long long>(bytes),
                updater->latest->files.size());
    std::fflush(stdout);
    return 0;
}

// `install` in a child process: timed from before its start to after its end.
int Engine(char* self, char* siteUrl, char* game, char* caPem) {
    char install[] = "install";
    char* argv[] = {self, install, siteUrl, game, caPem, nullptr};
    const TClock::time_point begin = TClock::now();
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) return 1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return 1;
    const double seconds = SecondsSince(begin);
    std::printf("seconds=%.3f peak_kb=%ld\n", seconds, usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

std::size_t ThrowAway(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// The fetch floor: the engine's own handle (OpenConnection), the manifest and
// then every file in the engine's order, each body dropped as it arrives.
int Fetch(const std::string& siteUrl, const std::string& release, const std::string& caPem) {
    TrustOnly(caPem);
    const TManifestRef manifest = Release(release);
    std::vector<std::string> addresses{siteUrl + "/" + TUpdater::MANIFEST_NAME};
    for (const auto& [path, file] : manifest->files) addresses.push_back(siteUrl + "/" + path);

    const TClock::time_point begin = TClock::now();
    TUpdater updater;
    updater.OpenConnection();
    updater.curl->setWriteFunction(&ThrowAway, nullptr);
    for (const std::string& address : addresses) {
        updater.curl->setOptString(CURLOPT_URL, address, 0);
        const CURLcode code = updater.curl->perform();
        if (code != CURLE_OK) {
            std::fprintf(stderr, "%s: %s\n", address.c_str(), CurlErrorText(code).c_str());
            return 1;
        }
    }
    const double seconds = SecondsSince(begin);
    std::printf("seconds=%.3f requests=%zu\n", seconds, addresses.size());
    return 0;
}

int Hash(const std::string& release) {
    std::int64_t bytes = 0;
    std::size_t files = 0;
    std::size_t check = 0;
    const double seconds = TimedOverFiles(release, bytes, files, [&](const std::string&, const std::string& content) {
        check += TUpdater::Sha256(content)[0];
        return true;
    });
    std::printf("seconds=%.3f bytes=%lld files=%zu check=%zu\n", seconds, static_cast<long long>(bytes), files, check);
    return 0;
}

// The write floor: the part file written with the engine's one write, then
// renamed to its target; the folders are made before the clock starts.
int Write(const std::string& release, const std::string& game) {
    const TManifestRef manifest = Release(release);
    for (const auto& [path, file] : manifest->files) fs::create_directories(fs::path(game + "/" + path).parent_path());
    std::int64_t bytes = 0;
    std::size_t files = 0;
    const double seconds = TimedOverFiles(release, bytes, files, [&](const std::string& path, const std::string& content) {
        const std::string target = game + "/" + path;
        TUpdater::SaveBytes(content, target + ".part");
        return RenamePath(target + ".part", target);
    });
    if (seconds < 0) return 1;
    std::printf("seconds=%.3f bytes=%lld files=%zu\n", seconds, static_cast<long long>(bytes), files);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 4 && args[0] == "make") {
        return Make(args[1], std::stoi(args[2]), std::stoll(args[3]), args.size() > 4 ? std::stoi(args[4]) : -1);
    }
    if (args.size() == 4 && args[0] == "engine") return Engine(argv[0], argv[2], argv[3], argv[4]);
    if (args.size() == 4 && args[0] == "install") return Install(args[1], args[2], args[3]);
    if (args.size() == 4 && args[0] == "fetch") return Fetch(args[1], args[2], args[3]);
    if (args.size() == 2 && args[0] == "hash") return Hash(args[1]);
    if (args.size() == 3 && args[0] == "write") return Write(args[1], args[2]);
    std::fprintf(stderr,
                 "usage: bench_update make FOLDER COUNT SIZE [CHANGED] | engine SITE_URL GAME CA_PEM | "
                 "install SITE_URL GAME CA_PEM | fetch SITE_URL RELEASE CA_PEM | hash RELEASE | write RELEASE GAME\n");
    return 2;
}
