// The update benchmark's own program, driven by bench/run.sh: makes synthetic
// releases, runs whole update attempts against a site as the launcher does
// (one process per attempt, so the peak memory is the attempt's own), and
// times the digest alone over the same bytes in memory.
//
//   bench_update make FOLDER COUNT SIZE [CHANGED]   a release of COUNT files of SIZE bytes
//   bench_update install SITE_URL GAME CA_PEM       one attempt; prints its figures
//   bench_update hash FOLDER                        SHA-256 of every release file in memory
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "engine/updater.h"
#include "platform/embedded_files.h"

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

const char* const START = "bin/game";
// The front end looks at the progress once a frame.
constexpr auto FRAME = std::chrono::milliseconds(16);

double SecondsSince(TClock::time_point begin) {
    return std::chrono::duration<double>(TClock::now() - begin).count();
}

long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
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
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

int Install(const std::string& siteUrl, const std::string& game, const std::string& caPem) {
    // Registered before the engine's own bundle, so the bench authority is the only one trusted.
    static const std::string pem = ReadWhole(caPem);
    AddEmbeddedFile(TUpdater::CERTIFICATES, reinterpret_cast<const unsigned char*>(pem.data()),
                    static_cast<std::int64_t>(pem.size()));
    UpdaterFileInit();

    const TClock::time_point begin = TClock::now();
    std::shared_ptr<TUpdater> updater = TUpdater::Start(siteUrl, game);
    std::string failure;
    std::int32_t done = 0;
    while (updater->Progress(failure, done), failure.empty() && done == 0) std::this_thread::sleep_for(FRAME);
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
    std::printf("seconds=%.3f bytes=%lld files=%zu peak_kb=%ld\n", seconds, static_cast<long long>(bytes),
                updater->latest->files.size(), PeakResidentKilobytes());
    return 0;
}

int Hash(const std::string& folder) {
    std::vector<std::string> contents;
    std::int64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == TUpdater::MANIFEST_NAME) continue;
        contents.push_back(ReadWhole(entry.path().string()));
        bytes += static_cast<std::int64_t>(contents.back().size());
    }
    const TClock::time_point begin = TClock::now();
    std::size_t check = 0;
    for (const std::string& content : contents) check += TUpdater::Sha256(content)[0];
    const double seconds = SecondsSince(begin);
    std::printf("seconds=%.3f bytes=%lld files=%zu check=%zu\n", seconds, static_cast<long long>(bytes),
                contents.size(), check);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 4 && args[0] == "make") {
        return Make(args[1], std::stoi(args[2]), std::stoll(args[3]), args.size() > 4 ? std::stoi(args[4]) : -1);
    }
    if (args.size() == 4 && args[0] == "install") return Install(args[1], args[2], args[3]);
    if (args.size() == 2 && args[0] == "hash") return Hash(args[1]);
    std::fprintf(stderr, "usage: bench_update make FOLDER COUNT SIZE [CHANGED] | install SITE_URL GAME CA_PEM | hash FOLDER\n");
    return 2;
}
