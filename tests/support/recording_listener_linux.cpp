// The recording listener on a socket of its own, served by one thread that
// polls for connections and takes them one at a time.
#include "tests/support/recording_listener.h"

#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int POLL_MILLIS = 50;
// How long a connection may take to send its request before it gets the answer anyway.
constexpr int REQUEST_MILLIS = 2000;

}  // namespace

TRecordingListener::TRecordingListener(const std::string& location) {
    if (!location.empty()) {
        response = "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    const int socketId = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    listener = socketId;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socketId < 0 || bind(socketId, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(socketId, 16) != 0 || getsockname(socketId, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (socketId >= 0) close(socketId);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    server = std::thread([this] { Serve(); });
}

TRecordingListener::~TRecordingListener() {
    stopping = true;
    server.join();
    close(static_cast<int>(listener));
}

void TRecordingListener::Serve() {
    while (!stopping) {
        pollfd waiting = {static_cast<int>(listener), POLLIN, 0};
        if (poll(&waiting, 1, POLL_MILLIS) <= 0) continue;
        const int connection = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        ++connections;
        Answer(connection);
        close(connection);
    }
}

// Reads the request up to its blank line (or until the client stops sending), then answers.
void TRecordingListener::Answer(std::intptr_t socketId) const {
    const int connection = static_cast<int>(socketId);
    std::string request;
    char buffer[4096];
    pollfd readable = {connection, POLLIN, 0};
    while (request.find("\r\n\r\n") == std::string::npos && poll(&readable, 1, REQUEST_MILLIS) > 0) {
        const ssize_t count = read(connection, buffer, sizeof buffer);
        if (count <= 0) break;
        request.append(buffer, static_cast<std::size_t>(count));
    }
    if (response.empty()) return;
    // A client that hung up already gets nothing; the connection is counted all the same.
    if (write(connection, response.data(), response.size()) < 0) return;
}
