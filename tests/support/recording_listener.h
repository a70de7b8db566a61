// A plain TCP listener on 127.0.0.1 at a port of its own that records every
// connection reaching it. Given a location, it answers each request as an
// HTTP site would that redirects everything there (302); without one it
// answers nothing and hangs up. It stops when the object is destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class TRecordingListener {
public:
    explicit TRecordingListener(const std::string& location = "");
    ~TRecordingListener();
    TRecordingListener(const TRecordingListener&) = delete;
    TRecordingListener& operator=(const TRecordingListener&) = delete;

    int Port() const { return port; }
    // "http://127.0.0.1:PORT", no trailing "/".
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
    // How many connections have reached it so far.
    int Connections() const { return connections; }

private:
    void Serve();
    void Answer(std::intptr_t connection) const;

    std::string response;
    std::intptr_t listener = -1;  // the system's socket
    int port = 0;
    std::atomic<int> connections{0};
    std::atomic<bool> stopping{false};
    std::thread server;
};
