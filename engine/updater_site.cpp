// The site client: one HTTPS handle per attempt, whose only trust store is the
// embedded CA bundle; bodies fetched whole into memory; SHA-256 digests.
#include <algorithm>
#include <mutex>

#include <tomcrypt.h>

#include "engine/updater.h"
#include "engine/curl_easy.h"
#include "platform/embedded_files.h"
#include "platform/failure.h"
#include "platform/hex.h"
#include "platform/text.h"
#include "resources/embedded.h"

namespace {

// What a fetch says when OpenConnection could get no handle from libcurl.
constexpr const char* NO_CLIENT = "The HTTP client cannot be started";

}  // namespace

void TUpdater::OpenConnection() {
    curl = TCurlEasy::Create();
    // Without a handle every fetch fails with NO_CLIENT, inside the attempt's catch.
    if (!curl) return;
    const unsigned char* bundle = EmbeddedFileData(CERTIFICATES);
    auto bundleSize = static_cast<std::size_t>(EmbeddedFileSize(CERTIFICATES));
    curl->setOptCAInfoBlob(bundle, bundleSize);
    curl->setOptInt(CURLOPT_FAILONERROR, 1);
    curl->setOptInt(CURLOPT_FOLLOWLOCATION, 1);
    curl->setOptInt(CURLOPT_CONNECTTIMEOUT, CONNECT_SECONDS);
    curl->setOptInt(CURLOPT_LOW_SPEED_LIMIT, 1);
    curl->setOptInt(CURLOPT_LOW_SPEED_TIME, STALL_SECONDS);
    // libcurl's built-in CA file and folder would be trusted beside the bundle.
    curl->setOptNull(CURLOPT_CAPATH);
    curl->setOptNull(CURLOPT_CAINFO);
    curl->setOptInt(CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    // The site's scheme decides where a redirect may lead: never away from
    // HTTPS, and from HTTP only to HTTP or HTTPS.
    const std::string https = "https://";
    const bool secure = LowerCase(siteUrl.substr(0, https.size())) == https;
    curl->setOptString(CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https", 0);
}

std::string_view TUpdater::FetchBytes(const std::string& address, std::int64_t size) {
    if (!curl) throw TFailure(NO_CLIENT);
    const bool known = size >= 0;
    const std::int64_t limit = known ? std::min(size, MAX_BYTES) : MAX_BYTES;
    TReceivedBody& body = curl->body;
    // Room for a known size and the one byte that would prove it wrong, so
    // that the body arrives without being moved.
    body.Restart(limit, known ? limit + 1 : 0);
    curl->setOptString(CURLOPT_URL, address, 0);
    curl->setWriteStream(&body);
    CURLcode code = curl->perform();
    // A body cut off past a known size is given back, so that its length test fails;
    // one of unknown size past MAX_BYTES cannot be a byte array and fails as the refused write it was.
    if (body.overflowed && known) return body.Bytes();
    if (code != CURLE_OK) throw TFailure(CurlErrorText(code) + ".");
    return body.Bytes();
}

std::string TUpdater::FetchText(const std::string& name) {
    return StringFromUtf8(FetchBytes(siteUrl + "/" + name));
}

std::string TUpdater::Sha256(std::string_view bytes) {
    hash_state state;
    sha256_init(&state);
    if (!bytes.empty()) {
        sha256_process(&state, reinterpret_cast<const unsigned char*>(bytes.data()),
                       static_cast<unsigned long>(bytes.size()));
    }
    unsigned char digest[32];
    sha256_done(&state, digest);
    return HexLower(digest, sizeof digest);
}

void UpdaterFileInit() {
    static std::once_flag done;
    std::call_once(done, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        AddEmbeddedFile(TUpdater::CERTIFICATES, EMBEDDED_CACERT, EMBEDDED_CACERT_SIZE);
    });
}
