// A local HTTPS release site for engine tests (tests/fixtures/test_site.py):
// it serves the files under Root() on 127.0.0.1 at a port of its own, under a
// certificate for 127.0.0.1 and localhost, with scripted misbehaviour per
// path, and stops when the TTestSite is destroyed or the test process ends.
// It runs on the machine that runs the tests (the Linux side under Wine).
//
//     RegisterTestCertificates();           // the engine then trusts TTestAuthority::Trusted()
//     TTestSite site;
//     site.Publish({{"bin/game", "bytes"}}, "bin/game");  // Root()/linux/... and its manifest
//     site.Script("/linux/bin/game", TSiteBehaviour::Stall(2, 25));
//     updater.siteUrl = site.BaseUrl() + "/linux";
//     ... site.Requests() gives the request targets exactly as sent.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

// A certificate authority for test certificates: ca.pem and ca.key in Folder().
class TTestAuthority {
public:
    // The tests' own authority, made by the build: the one that
    // RegisterTestCertificates registers and launcher_test_ca embeds.
    static const TTestAuthority& Trusted();
    // A new authority of that name, made now with the openssl tool; nothing trusts it.
    explicit TTestAuthority(const std::string& name);
    // The authority whose ca.pem and ca.key lie in the folder (which it does not own).
    static TTestAuthority InFolder(const std::string& folder) { return TTestAuthority(TBuilt{}, folder); }

    const std::string& Folder() const { return folder; }
    std::string PemPath() const { return folder + "/ca.pem"; }
    std::string Pem() const;

private:
    struct TBuilt {};
    TTestAuthority(TBuilt, const std::string& folder) : folder(folder) {}
    std::shared_ptr<TTempFolder> made;
    std::string folder;
};

// What the site does at one request path instead of just sending the file.
// Fields left at their defaults have no effect; the first set one of status,
// location, redirects, endless decides, else the file is sent as described
// by the rest. gather holds the answer back first, whatever it is.
struct TSiteBehaviour {
    int status = 0;                // answer with this status (and a short body)
    std::string location;          // one redirect (302) to this address
    int redirects = 0;             // redirects through PATH?hop=1 .. PATH?hop=N, then the file
    bool endless = false;          // status 200 and a body with no length that never ends
    std::int64_t stallAfter = -1;  // after this many body bytes, pause stallSeconds
    int stallSeconds = 0;
    std::int64_t closeAfter = -1;  // after this many body bytes (of the announced length), hang up
    int bytesPerSecond = 0;        // send the body one byte at a time, this fast
    int gather = 0;                // hold answers until this many requests came, then answer them together

    static TSiteBehaviour Status(int status) { TSiteBehaviour b; b.status = status; return b; }
    static TSiteBehaviour Location(const std::string& to) { TSiteBehaviour b; b.location = to; return b; }
    static TSiteBehaviour Redirects(int hops) { TSiteBehaviour b; b.redirects = hops; return b; }
    static TSiteBehaviour Endless() { TSiteBehaviour b; b.endless = true; return b; }
    static TSiteBehaviour Stall(std::int64_t after, int seconds) {
        TSiteBehaviour b;
        b.stallAfter = after;
        b.stallSeconds = seconds;
        return b;
    }
    static TSiteBehaviour CloseAfter(std::int64_t bytes) { TSiteBehaviour b; b.closeAfter = bytes; return b; }
    static TSiteBehaviour Trickle(int bytesPerSecond) { TSiteBehaviour b; b.bytesPerSecond = bytesPerSecond; return b; }
    static TSiteBehaviour Gather(int requests) { TSiteBehaviour b; b.gather = requests; return b; }
};

class TTestSite {
public:
    explicit TTestSite(const TTestAuthority& authority = TTestAuthority::Trusted());
    ~TTestSite();
    TTestSite(const TTestSite&) = delete;
    TTestSite& operator=(const TTestSite&) = delete;

    // The folder served as "/": a request for /a/b gets Root() + "/a/b".
    std::string Root() const { return files.Path(); }
    // "https://localhost:PORT", no trailing "/".
    std::string BaseUrl() const;
    // The PEM text of the authority that certified this site.
    std::string CaPem() const { return authority.Pem(); }

    // Sets the behaviour of one request path ("/linux/manifest.json"); it takes
    // effect at the next request. A path scripted again gets the new behaviour.
    void Script(const std::string& path, const TSiteBehaviour& behaviour);
    // Every request target so far, in order, exactly as the client sent it
    // (redirect hops included).
    std::vector<std::string> Requests() const;

    // Writes the files (manifest path -> bytes) under Root() + "/" + platform
    // and a manifest there that lists them with their sizes and digests, and
    // gives the manifest's text.
    std::string Publish(const std::map<std::string, std::string>& release, const std::string& start,
                        const std::string& platform = "linux");

private:
    void Start();
    void WriteBehaviours() const;

    TTestAuthority authority;
    TTempFolder files;
    TTempFolder control;
    std::map<std::string, TSiteBehaviour> behaviours;
    std::unique_ptr<THostServer> server;
    int port = 0;
};

// Registers the PEM of TTestAuthority::Trusted() under TUpdater::CERTIFICATES,
// in place of the bundle that UpdaterFileInit would register. The registry
// keeps the first record of a name, so this is the process's trust store from
// then on; later calls do nothing.
void RegisterTestCertificates();

// A suite of tests that share one site, which the engine trusts.
class TSiteSuite : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static inline TTestSite* site = nullptr;
};
