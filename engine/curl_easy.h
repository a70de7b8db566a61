// The owner of one libcurl easy handle. The handle is null once released;
// cleanup is safe to call twice. Received bodies collect in a TReceivedBody
// through the write callback; the handle keeps one whose storage serves every
// transfer of the handle's life.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <curl/curl.h>

// A growable byte buffer that starts with no bytes and no capacity, filled by
// the write callback. Holding more than `limit` bytes ends the transfer: the
// buffer then keeps limit + 1 bytes and refuses the chunk, so a body can never
// grow unbounded, and it never reserves more than limit + 1 bytes. Past the
// room it holds, it grows to the larger of what it needs and one and a half
// times its capacity.
class TReceivedBody {
public:
    explicit TReceivedBody(std::int64_t limit = 0) { Restart(limit, 0); }

    // Empties the body for the next transfer, keeping its storage, and
    // expects `expected` bytes.
    void Restart(std::int64_t limit, std::int64_t expected);
    // Makes room for `length` bytes (never more than limit + 1) where the
    // memory allows; a body that outgrows that room grows as above.
    void Expect(std::int64_t length);
    // Takes the whole chunk; false when the transfer has to end instead
    // (more than `limit` bytes, or the buffer could not grow).
    bool Append(const char* data, std::size_t length);
    // The bytes received so far, valid until the next Restart or Release.
    std::string_view Bytes() const { return {storage.get(), static_cast<std::size_t>(size)}; }
    std::int64_t Size() const { return size; }
    std::int64_t Capacity() const { return capacity; }
    // Gives the storage back: no bytes, no capacity.
    void Release();

    bool overflowed = false;  // more than `limit` bytes arrived
    bool exhausted = false;   // the buffer could not grow

private:
    // Room for `needed` bytes, growing as the class comment says.
    bool Reserve(std::int64_t needed);
    // Storage of exactly `room` bytes, holding the bytes received so far.
    bool MoveTo(std::int64_t room);

    std::unique_ptr<char[]> storage;
    std::int64_t size = 0;
    std::int64_t capacity = 0;
    std::int64_t limit = 0;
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
    // Sets CURLOPT_WRITEFUNCTION and CURLOPT_WRITEDATA, replacing any earlier pair.
    void setWriteFunction(curl_write_callback function, void* data);
    // The body of each following transfer goes into the stream, which expects
    // the length that the response announces before its body arrives.
    void setWriteStream(TReceivedBody* stream);
    CURLcode perform();
    // Releases the handle and the body's storage.
    void cleanup();

    // A body whose storage lasts as long as the handle, so that one
    // transfer's memory serves the next.
    TReceivedBody body;

    // Hands the chunk to the TReceivedBody; a short count (which makes libcurl
    // end the transfer with CURLE_WRITE_ERROR) only when the body refuses it.
    static std::size_t writeStreamCallback(char* buffer, std::size_t size, std::size_t count, void* stream);
    // Passes each header line over; at the empty line that ends a response's
    // headers, the write stream expects the length they announce.
    static std::size_t headerCallback(char* line, std::size_t size, std::size_t count, void* easy);

private:
    explicit TCurlEasy(CURL* handle) : handle(handle) {}
    CURL* handle;
    TReceivedBody* stream = nullptr;
};

// libcurl's own text for the code ("Unknown error" for codes it does not list).
std::string CurlErrorText(CURLcode code);
