/*
 * Runs a Python HTTPS server as a child process for the life of one object and fills the folder it
 * serves. The constructor makes the certificate, forks the server and polls for the port file, so
 * BaseUrl() has a real port once it returns. Publish() only writes files and never talks to the
 * server.
 */
#include "tests/support/sample_site.h"

#include <csignal>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/updater.h"
#include "tests/support/run_program.h"

TSampleSite::TSampleSite(int bytesPerSecond) {
    const std::string certs = folder / "certs";
    TProgramResult made = RunProgram(
        {"/bin/bash", std::string(TARN_SOURCE_DIR) + "/scripts/make_test_certs.sh", TARN_TEST_CA_DIR, certs});
    if (made.status != 0) throw std::runtime_error("cannot make the site's certificate: " + made.error);
    const std::string portFile = folder / "port";
    // Writing this file makes the release folder, so it is there before the server starts.
    WriteFileBytes(ReleaseFolder() + "/.keep", "");
    server = fork();
    if (server == 0) {
        execlp("python3", "python3", (std::string(TARN_SOURCE_DIR) + "/scripts/sample_site.py").c_str(),
               folder.Path().c_str(), (certs + "/site.pem").c_str(), (certs + "/site.key").c_str(),
               portFile.c_str(), std::to_string(bytesPerSecond).c_str(), static_cast<char*>(nullptr));
        // Reached only when execlp fails; _exit keeps the child from running the exit handlers and
        // flushing the buffers it copied from the test.
        _exit(127);
    }
    for (int tries = 0; tries < 200 && port == 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (Exists(portFile)) {
            std::string text = ReadFileBytes(portFile);
            // An empty file leaves port at 0, so the next try reads it again; 200 tries of 50 ms
            // allow about 10 seconds.
            if (!text.empty()) port = std::stoi(text);
        }
    }
    if (port == 0) throw std::runtime_error("the sample site did not start");
}

TSampleSite::~TSampleSite() {
    if (server > 0) {
        // The child is reaped before the folder member is destroyed, so the server never outlives
        // its files.
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
}

std::string TSampleSite::BaseUrl() const {
    return "https://127.0.0.1:" + std::to_string(port);
}

std::string TSampleSite::Publish(const std::map<std::string, std::string>& files, const std::string& start) {
    std::string entries;
    for (const auto& [path, content] : files) {
        WriteFileBytes(ReleaseFolder() + "/" + path, content);
        if (!entries.empty()) entries += ",\n";
        entries += "  {\"path\": \"" + path + "\", \"size\": " + std::to_string(content.size()) +
                   ", \"sha256\": \"" + TUpdater::Sha256(content) + "\"}";
    }
    std::string manifest = "{\"start\": \"" + start + "\", \"files\": [\n" + entries + "\n]}\n";
    WriteFileBytes(ReleaseFolder() + "/manifest.json", manifest);
    return manifest;
}
