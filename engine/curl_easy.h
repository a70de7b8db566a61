// The owner of one libcurl easy handle. The handle is null once released;
// cleanup is safe to call twice. Received bodies collect in a TReceivedBody
// through the write callback.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <curl/curl.h>

// A growable byte buffer with a write position, filled by the write callback.
// Holding more than `limit` bytes ends the transfer: the callback then keeps
// limit + 1 bytes and refuses the chunk, so a body can never grow unbounded.
class TReceivedBody {
public:
    explicit TReceivedBody(std::int64_t limit) : limit(limit) {}
    std::string bytes;
    std::int64_t limit;
    bool overflowed = false;  // more than `limit` bytes arrived
    bool exhausted = false;   // the buffer could not grow
};

class TCurlEasy {
public:
    ~TCurlEasy();
    TCurlEasy(const TCurlEasy&) = delete;
    TCurlEasy& operator=(const TCurlEasy&) = delete;

    // A new handle; nullptr when libcurl gives none.
    static std::unique_ptr<TCurlEasy> Create();

    CURLcode setOptCAInfoBlob(const void* data, std::size_t length);
    CURLcode setOptInt(CURLoption option, std::int32_t value);
    CURLcode setOptString(CURLoption option, const std::string& text, int flag);
    CURLcode setOptNull(CURLoption option);
    void setWriteStream(TReceivedBody* stream);
    CURLcode perform();
    void cleanup();

    static std::size_t writeStreamCallback(char* buffer, std::size_t size, std::size_t count, void* stream);

private:
    explicit TCurlEasy(CURL* handle) : handle(handle) {}
    CURL* handle;
};

// libcurl's own text for the code ("Unknown error" for codes it does not list).
std::string CurlErrorText(CURLcode code);
