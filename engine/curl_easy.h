// The owner of one libcurl easy handle. The handle is null once released;
// cleanup is safe to call twice. Received bodies collect in a TReceivedBody
// through the write callback.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include <curl/curl.h>

// A growable byte buffer that starts with no bytes and no capacity, filled by
// the write callback. Holding more than `limit` bytes ends the transfer: the
// buffer then keeps limit + 1 bytes and refuses the chunk, so a body can never
// grow unbounded, and it never reserves more than limit + 1 bytes.
class TReceivedBody {
public:
    explicit TReceivedBody(std::int64_t limit)
        : limit(std::clamp<std::int64_t>(limit, 0, std::numeric_limits<std::int64_t>::max() - 1)) {}

    // Takes the whole chunk; false when the transfer has to end instead
    // (more than `limit` bytes, or the buffer could not grow).
    bool Append(const char* data, std::size_t length);
    // A byte array holding the bytes received so far.
    std::string Bytes() const { return std::string(storage.get(), static_cast<std::size_t>(size)); }
    std::int64_t Size() const { return size; }
    std::int64_t Capacity() const { return capacity; }

    bool overflowed = false;  // more than `limit` bytes arrived
    bool exhausted = false;   // the buffer could not grow

private:
    bool Reserve(std::int64_t needed);

    std::unique_ptr<char[]> storage;
    std::int64_t size = 0;
    std::int64_t capacity = 0;
    std::int64_t limit;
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
    // An empty text with flag 0 passes a null string, which resets the option.
    CURLcode setOptString(CURLoption option, const std::string& text, int flag);
    // Sets a string option to null: no value at all.
    CURLcode setOptNull(CURLoption option);
    void setWriteStream(TReceivedBody* stream);
    CURLcode perform();
    void cleanup();

    // Hands the chunk to the TReceivedBody; a short count (which makes libcurl
    // end the transfer with CURLE_WRITE_ERROR) only when the body refuses it.
    static std::size_t writeStreamCallback(char* buffer, std::size_t size, std::size_t count, void* stream);

private:
    explicit TCurlEasy(CURL* handle) : handle(handle) {}
    CURL* handle;
};

// libcurl's own text for the code ("Unknown error" for codes it does not list).
std::string CurlErrorText(CURLcode code);
