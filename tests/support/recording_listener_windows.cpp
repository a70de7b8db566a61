// The recording listener on a Winsock socket of its own, served by one thread
// that polls for connections and takes them one at a time.
#include "tests/support/recording_listener.h"

#include <stdexcept>

#include <winsock2.h>

namespace {

constexpr int POLL_MILLIS = 50;
// How long a connection may take to send its request before it gets the answer anyway.
constexpr int REQUEST_MILLIS = 2000;

SOCKET Socket(std::intptr_t id) {
    return static_cast<SOCKET>(id);
}

// Winsock is started once for the process and left running.
void StartWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) throw std::runtime_error("cannot start Winsock");
}

}  // namespace

TRecordingListener::TRecordingListener(const std::string& location) {
    if (!location.empty()) {
        response = "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    StartWinsock();
    const SOCKET socketId = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (socketId == INVALID_SOCKET || bind(socketId, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(socketId, 16) != 0 || getsockname(socketId, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (socketId != INVALID_SOCKET) closesocket(socketId);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    listener = static_cast<std::intptr_t>(socketId);
    port = ntohs(address.sin_port);
    server = std::thread([this] { Serve(); });
}

TRecordingListener::~TRecordingListener() {
    stopping = true;
    server.join();
    closesocket(Socket(listener));
}

void TRecordingListener::Serve() {
    while (!stopping) {
        WSAPOLLFD waiting = {Socket(listener), POLLRDNORM, 0};
        if (WSAPoll(&waiting, 1, POLL_MILLIS) <= 0) continue;
        const SOCKET connection = accept(Socket(listener), nullptr, nullptr);
        if (connection == INVALID_SOCKET) continue;
        ++connections;
        Answer(static_cast<std::intptr_t>(connection));
        closesocket(connection);
    }
}

// Reads the request up to its blank line (or until the client stops sending), then answers.
void TRecordingListener::Answer(std::intptr_t socketId) const {
    const SOCKET connection = Socket(socketId);
    std::string request;
    char buffer[4096];
    WSAPOLLFD readable = {connection, POLLRDNORM, 0};
    while (request.find("\r\n\r\n") == std::string::npos && WSAPoll(&readable, 1, REQUEST_MILLIS) > 0) {
        const int count = recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0) break;
        request.append(buffer, static_cast<std::size_t>(count));
    }
    if (response.empty()) return;
    // A client that hung up already gets nothing; the connection is counted all the same.
    send(connection, response.data(), static_cast<int>(response.size()), 0);
}
