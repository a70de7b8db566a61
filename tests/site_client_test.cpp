// The site client against a real local HTTPS site: bodies, error statuses,
// redirects, stalls, broken connections, foreign certificates, the bundle as
// the only trust store, the body limit, and SHA-256 texts.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/updater.h"
#include "engine/curl_easy.h"
#include "platform/failure.h"
#include "tests/support/recording_listener.h"
#include "tests/support/environment.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"

namespace {

// The body, or the failure text when the fetch threw.
std::string Outcome(const std::function<std::string()>& fetch) {
    // Only TFailure is turned into text; an exception of another type passes through and fails the
    // test by itself. A body that itself began with "failure: " could not be told from a thrown
    // one.
    try {
        return fetch();
    } catch (const TFailure& failure) {
        return "failure: " + failure.Message();
    }
}

// Tests call this outside Outcome, so a TFailure thrown while connecting would fail the test
// instead of being compared with an expected text. The address is set before the connection is
// opened.
std::shared_ptr<TUpdater> Connected(const std::string& siteUrl) {
    auto updater = std::make_shared<TUpdater>();
    updater->siteUrl = siteUrl;
    updater->OpenConnection();
    return updater;
}

// Adds nothing to TSiteSuite but a suite name of its own. RedirectTest::Target is static and still
// uses site, so site has to be reachable without a test object.
class SiteClientTest : public TSiteSuite {};

// The name does double duty: it ends the test's name and is the file name under /linux, so cases
// with different names never script the same path.
struct TFetchCase {
    const char* name;
    std::string content;        // the file at /linux/NAME
    TSiteBehaviour behaviour;   // scripted for that path
    std::string expected;       // the body, or "failure: " + the text
};

// GoogleTest finds this overload through the argument's type and uses it when it prints a
// parameter; without it the struct would be shown as raw bytes.
void PrintTo(const TFetchCase& fetch, std::ostream* out) {
    *out << fetch.name;
}

class FetchBytesTest : public SiteClientTest, public ::testing::WithParamInterface<TFetchCase> {};

TEST_P(FetchBytesTest, GivesTheBodyOrTheClientsText) {
    const TFetchCase& fetch = GetParam();
    const std::string path = std::string("/linux/") + fetch.name;
    WriteFileBytes(site->Root() + path, fetch.content);
    // Written for every case, though only OneRedirect leads here. Its text differs from the case's
    // own content, so the comparison shows which of the two files was served.
    WriteFileBytes(site->Root() + "/linux/elsewhere/" + fetch.name, "the body after the redirect");
    site->Script(path, fetch.behaviour);
    auto updater = Connected(site->BaseUrl() + "/linux");
    EXPECT_EQ(Outcome([&] { return std::string(updater->FetchBytes(site->BaseUrl() + path)); }), fetch.expected);
}

// The length is passed because the first byte is zero: a constructor that looks for the terminator
// would give an empty string. The zero, the line ending and the bytes above 0x7F would show a
// fetch that handled the body as text.
const std::string BINARY("\x00\xff\r\n\x80 body", 9);

// Thirty redirects succeed and thirty-one fail, which pins the client's limit from both sides. The
// closing lambda names each test after its case, so a case name has to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchBytesTest,
    ::testing::Values(
        TFetchCase{"Body", BINARY, {}, BINARY},
        TFetchCase{"EmptyBody", "", {}, ""},
        TFetchCase{"NotFound", "unused", TSiteBehaviour::Status(404), "failure: HTTP response code said error."},
        TFetchCase{"ServerError", "unused", TSiteBehaviour::Status(503), "failure: HTTP response code said error."},
        TFetchCase{"OneRedirect", "unused", TSiteBehaviour::Location("/linux/elsewhere/OneRedirect"), "the body after the redirect"},
        TFetchCase{"ThirtyRedirects", "thirty hops", TSiteBehaviour::Redirects(30), "thirty hops"},
        TFetchCase{"ThirtyOneRedirects", "unused", TSiteBehaviour::Redirects(31),
                   "failure: Number of redirects hit maximum amount."},
        // libcurl sees the speed drop only after its few seconds of averaging,
        // so the stall outlasts STALL_SECONDS by a margin.
        TFetchCase{"StallMidBody", "0123456789", TSiteBehaviour::Stall(4, 30),
                   "failure: Timeout was reached."},
        TFetchCase{"ClosedMidBody", "0123456789", TSiteBehaviour::CloseAfter(4),
                   "failure: Transferred a partial file."},
        // Slower than a whole transfer of STALL_SECONDS, but never stalled.
        TFetchCase{"TrickleLongerThanTheStallTime", std::string(48, 't'), TSiteBehaviour::Trickle(2),
                   std::string(48, 't')}),
    [](const ::testing::TestParamInfo<TFetchCase>& info) { return std::string(info.param.name); });

// Where a redirect may lead depends on the site's own scheme: from HTTPS only
// to HTTPS, from HTTP to HTTP or HTTPS. A refused one reaches nothing.
enum class TRedirectTo { HTTPS_SITE, HTTP_BYSTANDER, FTP_BYSTANDER };

struct TRedirectCase {
    const char* name;
    std::string siteScheme;  // "https" for the HTTPS site (in the case given), "http" for a plain
                             // HTTP listener that redirects every request
    TRedirectTo to;
    std::string expected;    // the body, or "failure: " + the text
};

void PrintTo(const TRedirectCase& redirect, std::ostream* out) {
    *out << redirect.name;
}

class RedirectTest : public SiteClientTest, public ::testing::WithParamInterface<TRedirectCase> {
protected:
    // The base address that the redirect leads to; the bystander records whether anything reached it.
    static std::string Target(TRedirectTo to, const TRecordingListener& bystander) {
        // There is no default branch, so a compiler that warns about unhandled enumerators can
        // point here when one is added. The return below the switch covers a value outside the
        // enumeration.
        switch (to) {
            case TRedirectTo::HTTPS_SITE: return site->BaseUrl();
            case TRedirectTo::HTTP_BYSTANDER: return bystander.Url();
            // The bystander need not speak FTP: the test only counts connections, and a refused
            // redirect must not even open one.
            case TRedirectTo::FTP_BYSTANDER: return "ftp://127.0.0.1:" + std::to_string(bystander.Port());
        }
        return "";
    }
};

TEST_P(RedirectTest, FollowsOnlyToAllowedSchemes) {
    const TRedirectCase& redirect = GetParam();
    const std::string name = redirect.name;
    WriteFileBytes(site->Root() + "/linux/elsewhere/" + name, "the body after the redirect");
    TRecordingListener bystander;
    const std::string to = Target(redirect.to, bystander) + "/linux/elsewhere/" + name;

    // Declared outside the branch so that the listener is still there during the fetch. It stays
    // null when the HTTPS site does the redirecting, which the last check of the test relies on.
    std::unique_ptr<TRecordingListener> httpSite;
    std::string siteUrl;
    if (redirect.siteScheme == "http") {
        httpSite = std::make_unique<TRecordingListener>(to);
        siteUrl = httpSite->Url() + "/linux";
    } else {
        site->Script("/linux/" + name, TSiteBehaviour::Location(to));
        siteUrl = redirect.siteScheme + site->BaseUrl().substr(std::string("https").size()) + "/linux";
    }
    auto updater = Connected(siteUrl);

    EXPECT_EQ(Outcome([&] { return updater->FetchText(name); }), redirect.expected);
    // Stricter than the failure text, which could also come after a connection had been made. It
    // holds for the followed redirects too, since those lead to the HTTPS site and not to the
    // bystander.
    EXPECT_EQ(bystander.Connections(), 0) << "a refused redirect reached " << to;
    if (httpSite) {
        // Shows that the refusal concerned the redirect. If the client had turned down the plain
        // HTTP address itself, the text could be the same but this count would be 0.
        EXPECT_EQ(httpSite->Connections(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedirectTest,
    ::testing::Values(
        TRedirectCase{"HttpsToHttps", "https", TRedirectTo::HTTPS_SITE, "the body after the redirect"},
        TRedirectCase{"HttpsToHttp", "https", TRedirectTo::HTTP_BYSTANDER, "failure: Unsupported protocol."},
        TRedirectCase{"HttpsToFtp", "https", TRedirectTo::FTP_BYSTANDER, "failure: Unsupported protocol."},
        TRedirectCase{"UpperCaseHttpsToHttp", "HTTPS", TRedirectTo::HTTP_BYSTANDER, "failure: Unsupported protocol."},
        TRedirectCase{"HttpToHttps", "http", TRedirectTo::HTTPS_SITE, "the body after the redirect"},
        TRedirectCase{"HttpToFtp", "http", TRedirectTo::FTP_BYSTANDER, "failure: Unsupported protocol."}),
    [](const ::testing::TestParamInfo<TRedirectCase>& info) { return std::string(info.param.name); });

TEST_F(SiteClientTest, FetchTextJoinsTheNameToTheSiteAndDecodesUtf8) {
    // The literal is split after \xC3 because a hex escape takes every hex digit that follows:
    // unsplit, the A would become part of the escape.
    WriteFileBytes(site->Root() + "/linux/decoded.json", "\xEF\xBB\xBF{\xC3" "A}");
    auto updater = Connected(site->BaseUrl() + "/linux");
    // The byte order mark at the front is kept in the decoded text, so whoever reads the text has
    // to expect it.
    EXPECT_EQ(updater->FetchText("decoded.json"), "\xEF\xBB\xBF{\xEF\xBF\xBD}");
    EXPECT_EQ(site->Requests().back(), "/linux/decoded.json");
}

// An empty body is a successful fetch. FetchText is called without Outcome, so a TFailure here
// would fail the test rather than be compared.
TEST_F(SiteClientTest, EmptyManifestGivesTheEmptyText) {
    WriteFileBytes(site->Root() + "/empty/manifest.json", "");
    auto updater = Connected(site->BaseUrl() + "/empty");
    EXPECT_EQ(updater->FetchText(TUpdater::MANIFEST_NAME), "");
}

TEST_F(SiteClientTest, BaseAddressEndingInSlashReachesTheSiteWithTheSlashDoubled) {
    WriteFileBytes(site->Root() + "/doubled/manifest.json", "{}");
    // Two slashes arise when a base address that ends in one is followed by a path that begins
    // with one. The request recorded below shows that the client sends both and does not fold
    // them.
    auto updater = Connected(site->BaseUrl() + "/" + "/doubled");
    EXPECT_EQ(updater->FetchText(TUpdater::MANIFEST_NAME), "{}");
    EXPECT_EQ(site->Requests().back(), "//doubled/manifest.json");
}

TEST_F(SiteClientTest, OneHandleServesEveryFetchOfTheAttempt) {
    WriteFileBytes(site->Root() + "/linux/first", "one");
    WriteFileBytes(site->Root() + "/linux/second", "two");
    auto updater = Connected(site->BaseUrl() + "/linux");
    EXPECT_EQ(updater->FetchText("first"), "one");
    // The failing fetch sits between two good ones: an error status must leave the handle fit for
    // the next request, so "second" is still fetched over the same connection object.
    EXPECT_EQ(Outcome([&] { return updater->FetchText("missing"); }), "failure: HTTP response code said error.");
    EXPECT_EQ(updater->FetchText("second"), "two");
}

TEST_F(SiteClientTest, CertificateOfAnotherAuthorityIsRefused) {
    TTestSite foreign(TTestAuthority("Foreign Test Authority"));
    // The manifest does exist on the foreign site, so the failure below cannot be a 404 in
    // disguise; the certificate is what stops the fetch.
    WriteFileBytes(foreign.Root() + "/linux/manifest.json", "{}");
    auto updater = Connected(foreign.BaseUrl() + "/linux");
    EXPECT_EQ(Outcome([&] { return updater->FetchText(TUpdater::MANIFEST_NAME); }),
              "failure: SSL peer certificate or SSH remote key was not OK.");
}

TEST_F(SiteClientTest, BodyPastTheLimitEndsTheTransferWithOneByteMore) {
    site->Script("/linux/endless", TSiteBehaviour::Endless());
    auto updater = Connected(site->BaseUrl() + "/linux");
    // Passing the limit is not a failure: FetchBytes returns limit + 1 bytes, here 100001, and the
    // extra byte is the caller's only sign in the result that the body was too long. The endless
    // body would otherwise keep the transfer going.
    EXPECT_EQ(updater->FetchBytes(site->BaseUrl() + "/linux/endless", 100000), std::string(100001, 'x'));
    // The handle is still usable afterwards.
    WriteFileBytes(site->Root() + "/linux/after", "after");
    EXPECT_EQ(updater->FetchText("after"), "after");
}

TEST_F(SiteClientTest, BodyOfExactlyTheLimitIsWhole) {
    WriteFileBytes(site->Root() + "/linux/limit", "12345");
    auto updater = Connected(site->BaseUrl() + "/linux");
    // With limit 5 the five bytes are the whole body; with limit 4 the same five bytes mean one
    // too many; with limit 0 a single byte comes back. The text alone does not tell the first two
    // apart, so a caller has to compare the size with its limit.
    EXPECT_EQ(updater->FetchBytes(site->BaseUrl() + "/linux/limit", 5), "12345");
    EXPECT_EQ(updater->FetchBytes(site->BaseUrl() + "/linux/limit", 4), "12345");
    EXPECT_EQ(updater->FetchBytes(site->BaseUrl() + "/linux/limit", 0), "1");
}

// The announced length is room made before the body arrives; the handle's
// one body serves every fetch and goes with the handle.
TEST_F(SiteClientTest, BodyArrivesInTheRoomItsLengthAnnouncedAndLastsAsLongAsTheHandle) {
    WriteFileBytes(site->Root() + "/linux/announced", std::string(300000, 'a'));
    WriteFileBytes(site->Root() + "/linux/small", "small");
    auto updater = Connected(site->BaseUrl() + "/linux");
    EXPECT_EQ(updater->FetchText("announced"), std::string(300000, 'a'));
    // Exactly the announced length: the room was made in one step, without the slack that growing
    // by half can leave.
    EXPECT_EQ(updater->curl->body.Capacity(), 300000);
    EXPECT_EQ(updater->FetchText("small"), "small");
    // The five-byte body reuses the large storage, as a new fetch empties the body without giving
    // its memory back.
    EXPECT_EQ(updater->curl->body.Capacity(), 300000);
    // Ends the handle while the updater still holds the TCurlEasy object, so body can still be
    // read afterwards and shows that its storage was released.
    updater->curl->cleanup();
    EXPECT_EQ(updater->curl->body.Capacity(), 0);
}

// OpenConnection is not called here, so there is no handle to fetch with. FetchText has to report
// that as a TFailure, and the address is never contacted.
TEST(SiteClientWithoutHandle, FetchFailsWithASentence) {
    TUpdater updater;
    updater.siteUrl = "https://127.0.0.1:1/linux";
    EXPECT_EQ(Outcome([&] { return updater.FetchText(TUpdater::MANIFEST_NAME); }),
              "failure: The HTTP client cannot be started");
}

TEST(ReceivedBody, GrowsByHalfItsCapacityAndNeverPastTheLimitPlusOne) {
    TReceivedBody body(1000);
    const std::string chunk(100, 'c');
    std::vector<std::int64_t> capacities;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(body.Append(chunk.data(), chunk.size()));
        capacities.push_back(body.Capacity());
    }
    // Each step takes the larger of what is needed and one and a half times the old capacity: 0
    // gives 100, 150 is less than the needed 200, 200 gives 300, and 300 gives 450 though only 400
    // is needed.
    EXPECT_EQ(capacities, (std::vector<std::int64_t>{100, 200, 300, 450}));
    // Only the first 600 of the 900 bytes are appended. With the 400 already held they make
    // exactly 1000, which reaches the limit without passing it, so Append still returns true.
    ASSERT_TRUE(body.Append(std::string(900, 'd').data(), 600));
    EXPECT_EQ(body.Capacity(), 1000);  // 450 * 3 / 2 = 675 < 1000 needed
    // Of these 100 bytes one is kept, the 1001st, which marks the overflow. From then on nothing
    // more is stored, as the next Append shows.
    EXPECT_FALSE(body.Append(chunk.data(), chunk.size()));
    EXPECT_TRUE(body.overflowed);
    EXPECT_EQ(body.Size(), 1001);
    EXPECT_EQ(body.Capacity(), 1001);
    EXPECT_FALSE(body.Append("x", 1));
    EXPECT_EQ(body.Size(), 1001);
}

// The room made for what was known before the transfer; a body that outgrows
// it grows by half its capacity at least, as a fresh body does.
TEST(ReceivedBody, GrowsByHalfItsCapacityPastTheRoomItExpected) {
    TReceivedBody body;
    body.Restart(1000, 250);
    const std::string chunk(100, 'c');
    std::vector<std::int64_t> capacities;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(body.Append(chunk.data(), chunk.size()));
        capacities.push_back(body.Capacity());
    }
    // The expected 250 holds two chunks; the third needs 300 and gets 250 * 3 / 2 = 375; the
    // fourth needs 400 and gets 375 * 3 / 2 = 562, rounded down; the fifth fits.
    EXPECT_EQ(capacities, (std::vector<std::int64_t>{250, 250, 375, 562, 562}));
    EXPECT_EQ(body.Bytes(), std::string(500, 'c'));
}

TEST(ReceivedBody, RestartKeepsTheStorageAndNeverExpectsPastTheLimitPlusOne) {
    TReceivedBody body;
    // The first argument is the limit and the second the expected size. A length of 5000 announced
    // against a limit of 1000 makes room for 1001 only, so an announcement cannot claim more
    // memory than the limit allows.
    body.Restart(1000, 5000);
    EXPECT_EQ(body.Capacity(), 1001);
    ASSERT_TRUE(body.Append("first", 5));
    const char* storage = body.Bytes().data();

    body.Restart(10, 3);
    EXPECT_EQ(body.Size(), 0);
    EXPECT_EQ(body.Capacity(), 1001);
    ASSERT_TRUE(body.Append("second", 6));
    EXPECT_EQ(body.Bytes(), "second");
    EXPECT_EQ(body.Bytes().data(), storage);
    // The new limit of 10 decides, not the capacity of 1001 left from before: 6 + 9 would be 15
    // bytes, so 11 are kept, which is "second" and the first five of the new chunk.
    EXPECT_FALSE(body.Append("-too-long", 9));
    EXPECT_EQ(body.Bytes(), "second-too-");

    body.Release();
    EXPECT_EQ(body.Capacity(), 0);
    EXPECT_EQ(body.Size(), 0);
}

TEST(ReceivedBody, CallbackTakesWholeChunksAndRefusesTheOneThatOverflows) {
    TReceivedBody body(3);
    char bytes[] = "abcd";
    EXPECT_EQ(TCurlEasy::writeStreamCallback(bytes, 1, 2, &body), 2u);
    // The limit is 3, so all four bytes are stored as limit + 1, yet the callback returns 0.
    // libcurl ends a transfer when the count returned differs from the chunk's size.
    EXPECT_EQ(TCurlEasy::writeStreamCallback(bytes + 2, 1, 2, &body), 0u);
    EXPECT_EQ(body.Bytes(), "abcd");
}

struct TDigestCase {
    std::string bytes;
    std::string digest;
};

TEST(Sha256, GivesLowerCaseHexOfTheDigest) {
    // The 56-byte text does not fit in one 64-byte block once the marker byte and the 8-byte
    // length are added, so it needs a second block. The single zero byte must not be hashed as an
    // empty text.
    const std::vector<TDigestCase> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string("\0", 1), "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d"},
    };
    for (const TDigestCase& digest : cases) {
        EXPECT_EQ(TUpdater::Sha256(digest.bytes), digest.digest) << digest.bytes.size() << " bytes";
    }
}

// The machine's own CA folder (bind-mounted over /etc/ssl/certs in a private
// mount namespace) trusts an authority that the registered bundle lacks; a
// site certified by it must still be refused. The check runs in a child of
// this program inside the namespace.
constexpr const char* IN_NAMESPACE = "TARN_TRUST_STORE_CHECK";

// Goes round TUpdater and sets only an address and a write target, nothing about trust. Errors are
// worded as Outcome words them, so that a failed precondition reads like the other results.
std::string FetchWithDefaultTrust(const std::string& address) {
    std::unique_ptr<TCurlEasy> curl = TCurlEasy::Create();
    TReceivedBody body(TUpdater::MAX_BYTES);
    curl->setOptString(CURLOPT_URL, address, 0);
    curl->setWriteStream(&body);
    CURLcode code = curl->perform();
    return code == CURLE_OK ? std::string(body.Bytes()) : "failure: " + CurlErrorText(code) + ".";
}

void CheckInsideTheNamespace(const std::string& authorityFolder) {
    RegisterTestCertificates();
    TTestSite site(TTestAuthority::InFolder(authorityFolder));
    WriteFileBytes(site.Root() + "/linux/manifest.json", "{}");
    // A precondition: libcurl's own CA locations do trust the machine's authority here.
    ASSERT_EQ(FetchWithDefaultTrust(site.BaseUrl() + "/linux/manifest.json"), "{}");
    // The same address as in the check above, now through the updater. Since the default trust
    // accepted the site, the refusal comes from the updater's own choice of trust store.
    auto updater = Connected(site.BaseUrl() + "/linux");
    EXPECT_EQ(Outcome([&] { return updater->FetchText(TUpdater::MANIFEST_NAME); }),
              "failure: SSL peer certificate or SSH remote key was not OK.");
}

// Exit status of the shell when the namespace cannot be set up.
constexpr int NO_NAMESPACE = 77;

TEST(SiteClientTrustStore, AuthorityTrustedOnlyByTheMachineIsRefused) {
    // The test plays two parts. The parent finds the variable unset and prepares the namespace;
    // the child is this same program with the variable set, and goes straight to the check.
    if (const char* authorityFolder = getenv(IN_NAMESPACE)) {
        CheckInsideTheNamespace(authorityFolder);
        return;
    }
    if (OnWindows()) GTEST_SKIP() << "the machine's trust is put in place in a mount namespace, which only Linux has";
    TTestAuthority machines("Machine Test Authority");
    TTempFolder certs;
    const std::string pem = machines.Pem();
    // OpenSSL can find an authority through a folder of files linked by hash, which the rehash
    // below makes, or in one bundle file. Both are supplied, so the precondition does not hang on
    // which of the two libcurl uses.
    WriteFileBytes(certs / "machine-test-authority.pem", pem);
    WriteFileBytes(certs / "ca-certificates.crt", pem);
    ASSERT_EQ(RunHostProgram({"/usr/bin/openssl", "rehash", certs.Path()}).status, 0);
    // With sh -c the arguments after the script become $0, $1 and $2: the certificate folder, the
    // authority's folder and this program. Passing them this way keeps the paths out of the
    // script's quoting, and exec makes the test program's exit status the shell's.
    const std::string script =
        "mount --bind \"$0\" /etc/ssl/certs || exit " + std::to_string(NO_NAMESPACE) +
        "; exec env " + IN_NAMESPACE + "=\"$1\" \"$2\" --gtest_filter=SiteClientTrustStore.*";
    TProgramResult child =
        RunProgram({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script, certs.Path(), machines.Folder(), ThisProgramPath()});
    // A refused mount gives NO_NAMESPACE, while a failing unshare exits with another status and
    // names itself in its error output. Other failures of the child go on to the checks below.
    if (child.status == NO_NAMESPACE || (child.status != 0 && child.error.find("unshare") != std::string::npos)) {
        GTEST_SKIP() << "no private mount namespace can be made here: " << child.error;
    }
    EXPECT_EQ(child.status, 0) << child.output << child.error;
    // An exit status of 0 is not enough, since GoogleTest also gives it when the filter matches
    // nothing or the test is skipped. The summary must say that one test passed.
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test."), std::string::npos) << child.output;
}

}  // namespace
