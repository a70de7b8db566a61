// The libcurl easy handle's owner and the buffer that received bodies collect
// in. The buffer grows by half its capacity at least, up to its limit + 1.
#include "engine/curl_easy.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

void TReceivedBody::Restart(std::int64_t limit, std::int64_t expected) {
    this->limit = std::clamp<std::int64_t>(limit, 0, std::numeric_limits<std::int64_t>::max() - 1);
    size = 0;
    overflowed = false;
    exhausted = false;
    Expect(expected);
}

void TReceivedBody::Expect(std::int64_t length) {
    // Only a hint: without the room the body grows as it arrives.
    if (length > capacity) MoveTo(std::min(length, limit + 1));
}

bool TReceivedBody::Reserve(std::int64_t needed) {
    if (needed <= capacity) return true;
    // One byte past the limit is all a caller can ever be given.
    return MoveTo(std::min(std::max(needed, capacity * 3 / 2), limit + 1));
}

bool TReceivedBody::MoveTo(std::int64_t room) {
    // Storage that holds no bytes goes first, so old and new never stand together.
    if (size == 0) Release();
    std::unique_ptr<char[]> larger(new (std::nothrow) char[static_cast<std::size_t>(room)]);
    if (!larger) return false;
    if (size > 0) std::memcpy(larger.get(), storage.get(), static_cast<std::size_t>(size));
    storage = std::move(larger);
    capacity = room;
    return true;
}

void TReceivedBody::Release() {
    storage.reset();
    size = 0;
    capacity = 0;
}

bool TReceivedBody::Append(const char* data, std::size_t length) {
    if (overflowed || exhausted) return false;
    std::int64_t room = limit + 1 - size;
    auto taken = static_cast<std::int64_t>(std::min<std::uint64_t>(length, static_cast<std::uint64_t>(room)));
    if (!Reserve(size + taken)) {
        exhausted = true;
        return false;
    }
    if (taken > 0) std::memcpy(storage.get() + size, data, static_cast<std::size_t>(taken));
    size += taken;
    if (taken < static_cast<std::int64_t>(length) || size > limit) {
        overflowed = true;
        return false;
    }
    return true;
}

TCurlEasy::~TCurlEasy() {
    cleanup();
}

std::unique_ptr<TCurlEasy> TCurlEasy::Create() {
    CURL* handle = curl_easy_init();
    if (!handle) return nullptr;
    return std::unique_ptr<TCurlEasy>(new TCurlEasy(handle));
}

CURLcode TCurlEasy::setOptCAInfoBlob(const void* data, std::size_t length) {
    curl_blob blob{const_cast<void*>(data), length, CURL_BLOB_COPY};
    return curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
}

CURLcode TCurlEasy::setOptInt(CURLoption option, std::int32_t value) {
    return curl_easy_setopt(handle, option, static_cast<long>(value));
}

CURLcode TCurlEasy::setOptString(CURLoption option, const std::string& text, int flag) {
    if (text.empty() && flag == 0) return setOptNull(option);
    // The text is UTF-8 already, and libcurl keeps a copy of its own.
    return curl_easy_setopt(handle, option, text.c_str());
}

CURLcode TCurlEasy::setOptNull(CURLoption option) {
    return curl_easy_setopt(handle, option, static_cast<char*>(nullptr));
}

void TCurlEasy::setWriteFunction(curl_write_callback function, void* data) {
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, function);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, data);
}

void TCurlEasy::setWriteStream(TReceivedBody* stream) {
    this->stream = stream;
    setWriteFunction(&TCurlEasy::writeStreamCallback, stream);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &TCurlEasy::headerCallback);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, static_cast<void*>(this));
}

CURLcode TCurlEasy::perform() {
    if (!handle) return CURLE_FAILED_INIT;
    return curl_easy_perform(handle);
}

void TCurlEasy::cleanup() {
    if (!handle) return;
    curl_easy_cleanup(handle);
    handle = nullptr;
    body.Release();
}

std::size_t TCurlEasy::writeStreamCallback(char* buffer, std::size_t size, std::size_t count, void* stream) {
    std::size_t length = size * count;
    auto* body = static_cast<TReceivedBody*>(stream);
    return body->Append(buffer, length) ? length : 0;
}

std::size_t TCurlEasy::headerCallback(char* line, std::size_t size, std::size_t count, void* easy) {
    const std::size_t length = size * count;
    auto* curl = static_cast<TCurlEasy*>(easy);
    curl_off_t announced = -1;
    if (std::string_view(line, length) == "\r\n" &&
        curl_easy_getinfo(curl->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK) {
        curl->stream->Expect(announced);
    }
    return length;
}

std::string CurlErrorText(CURLcode code) {
    return curl_easy_strerror(code);
}
