// The libcurl easy handle's owner and the buffer that received bodies collect
// in. The buffer grows by half its capacity at least, up to its limit + 1.
#include "engine/curl_easy.h"

#include <algorithm>
#include <cstring>
#include <new>

bool TReceivedBody::Reserve(std::int64_t needed) {
    if (needed <= capacity) return true;
    // One byte past the limit is all a caller can ever be given.
    std::int64_t grown = std::min(std::max(needed, capacity * 3 / 2), limit + 1);
    std::unique_ptr<char[]> larger(new (std::nothrow) char[static_cast<std::size_t>(grown)]);
    if (!larger) return false;
    if (size > 0) std::memcpy(larger.get(), storage.get(), static_cast<std::size_t>(size));
    storage = std::move(larger);
    capacity = grown;
    return true;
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

void TCurlEasy::setWriteStream(TReceivedBody* stream) {
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &TCurlEasy::writeStreamCallback);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(stream));
}

CURLcode TCurlEasy::perform() {
    if (!handle) return CURLE_FAILED_INIT;
    return curl_easy_perform(handle);
}

void TCurlEasy::cleanup() {
    if (!handle) return;
    curl_easy_cleanup(handle);
    handle = nullptr;
}

std::size_t TCurlEasy::writeStreamCallback(char* buffer, std::size_t size, std::size_t count, void* stream) {
    std::size_t length = size * count;
    auto* body = static_cast<TReceivedBody*>(stream);
    return body->Append(buffer, length) ? length : 0;
}

std::string CurlErrorText(CURLcode code) {
    return curl_easy_strerror(code);
}
