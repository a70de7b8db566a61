// The C++ side of the test release site: certificates by the openssl tool,
// the Python server as a host server tied to this process, and its control files.
#include "tests/support/test_site.h"

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/updater.h"
#include "platform/embedded_files.h"
#include "tests/support/run_program.h"

namespace {

// Waits for the program to end and turns a nonzero status into an exception that carries its error
// output, so callers can rely on the files it was to make.
void Run(const std::vector<std::string>& argv) {
    TProgramResult result = RunHostProgram(argv);
    if (result.status != 0) throw std::runtime_error(argv[0] + " failed: " + result.error);
}

std::string Python() {
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// Escapes only quotes and backslashes, so a"b becomes "a\"b". Control characters pass through
// unchanged, so the text must hold none.
std::string JsonText(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string BehaviourJson(const TSiteBehaviour& behaviour) {
    std::ostringstream json;
    // This field is always written, so each later one can begin with a comma. The others appear
    // only when set: for stallAfter and closeAfter a negative number means unset, because 0 is a
    // value of its own. A status of 404 with closeAfter 0 writes both, while a status of 0 is left
    // out.
    json << "{\"stallSeconds\": " << behaviour.stallSeconds;
    if (behaviour.status != 0) json << ", \"status\": " << behaviour.status;
    if (!behaviour.location.empty()) json << ", \"location\": " << JsonText(behaviour.location);
    if (behaviour.redirects != 0) json << ", \"redirects\": " << behaviour.redirects;
    if (behaviour.endless) json << ", \"endless\": true";
    if (behaviour.stallAfter >= 0) json << ", \"stallAfter\": " << behaviour.stallAfter;
    if (behaviour.closeAfter >= 0) json << ", \"closeAfter\": " << behaviour.closeAfter;
    if (behaviour.bytesPerSecond != 0) json << ", \"bytesPerSecond\": " << behaviour.bytesPerSecond;
    if (behaviour.gather != 0) json << ", \"gather\": " << behaviour.gather;
    json << "}";
    return json.str();
}

// site.pem and site.key in the folder, for 127.0.0.1 and localhost. The serial
// is random, so that no serial file is shared between test programs.
void MakeSiteCertificate(const TTestAuthority& authority, const std::string& folder) {
    // Written first because it also makes the folder, which openssl does not do for its output
    // files. The signing step below takes the extensions from this file, not from the request.
    WriteFileBytes(folder + "/site.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
    // The key stays unencrypted (-nodes), so neither openssl nor the server has to ask for a
    // passphrase.
    Run({"/usr/bin/openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
         folder + "/site.key", "-out", folder + "/site.csr"});
    Run({"/usr/bin/openssl", "x509", "-req", "-in", folder + "/site.csr", "-CA", authority.PemPath(), "-CAkey",
         authority.Folder() + "/ca.key", "-set_serial", std::to_string(std::random_device()()), "-days", "3650",
         "-extfile", folder + "/site.ext", "-out", folder + "/site.pem"});
}

}  // namespace

const TTestAuthority& TTestAuthority::Trusted() {
    // Built at the first call and never deleted, so the reference stays good to the end of the
    // process, even while other static objects are destroyed.
    static const TTestAuthority* trusted = new TTestAuthority(TBuilt{}, TARN_TEST_CA_DIR);
    return *trusted;
}

// A fresh authority with its own key, for a certificate chain apart from the trusted one. The
// folder path is taken from made, so made has to be initialised first; the shared pointer keeps
// the files until its last holder is gone.
TTestAuthority::TTestAuthority(const std::string& name) : made(std::make_shared<TTempFolder>()), folder(made->Path()) {
    Run({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "3650", "-subj", "/CN=" + name,
         "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
         "-keyout", folder + "/ca.key", "-out", folder + "/ca.pem"});
}

std::string TTestAuthority::Pem() const {
    return ReadFileBytes(PemPath());
}

TTestSite::TTestSite(const TTestAuthority& authority) : authority(authority) {
    // Comes before Start(), so the server finds a behaviours file from the beginning, here an
    // empty object.
    WriteBehaviours();
    Start();
}

TTestSite::~TTestSite() = default;

void TTestSite::Start() {
    const std::string certs = control / "certs";
    MakeSiteCertificate(authority, certs);
    // The server ends when its input ends, however this process ends.
    server = std::make_unique<THostServer>(std::vector<std::string>{
        Python(), std::string(TARN_SOURCE_DIR) + "/tests/fixtures/test_site.py", Root(), certs + "/site.pem",
        certs + "/site.key", control.Path()});
    const std::string portFile = control / "port";
    // 400 tries with pauses of 25 ms give the server about 10 seconds; the loop ends as soon as a
    // port is read.
    for (int tries = 0; tries < 400 && port == 0; ++tries) {
        if (Exists(portFile)) {
            port = std::stoi(ReadFileBytes(portFile));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    if (port == 0) throw std::runtime_error("the test site did not start");
}

std::string TTestSite::BaseUrl() const {
    // A name, not an address: the Windows build's TLS library matches no IP
    // address of a certificate.
    return "https://localhost:" + std::to_string(port);
}

void TTestSite::Script(const std::string& path, const TSiteBehaviour& behaviour) {
    // A second call for the same path replaces its whole behaviour and merges nothing; other paths
    // keep theirs, as the file is written anew from the full map.
    behaviours[path] = behaviour;
    WriteBehaviours();
}

void TTestSite::WriteBehaviours() const {
    std::string json = "{";
    for (const auto& [path, behaviour] : behaviours) {
        // Only the opening brace is there before the first entry, so a length of 1 means no comma
        // is due.
        if (json.size() > 1) json += ",\n";
        json += JsonText(path) + ": " + BehaviourJson(behaviour);
    }
    json += "}\n";
    // Replaced whole, so the server never reads half of it.
    WriteFileBytes(control / "behaviours.json.new", json);
    std::error_code failed;
    std::filesystem::rename(control / "behaviours.json.new", control / "behaviours.json", failed);
    if (failed) throw std::runtime_error("cannot script the test site");
}

std::vector<std::string> TTestSite::Requests() const {
    std::vector<std::string> targets;
    // No log yet counts as no requests, not as an error.
    if (!Exists(control / "requests.log")) return targets;
    std::istringstream log(ReadFileBytes(control / "requests.log"));
    // One target a line, in the order of the log. The text was read in one go, so requests logged
    // later need a new call.
    for (std::string line; std::getline(log, line);) targets.push_back(line);
    return targets;
}

std::string TTestSite::Publish(const std::map<std::string, std::string>& release, const std::string& start,
                               const std::string& platform) {
    const std::string folder = Root() + "/" + platform;
    std::string entries;
    for (const auto& [path, content] : release) {
        // Size and hash come from the same string that is written here, so the manifest agrees
        // with the files. Content "hi" is listed with size 2. Files of an earlier release that are
        // not in this one stay in the folder, only unlisted.
        WriteFileBytes(folder + "/" + path, content);
        if (!entries.empty()) entries += ",\n";
        entries += "  {\"path\": " + JsonText(path) + ", \"size\": " + std::to_string(content.size()) +
                   ", \"sha256\": \"" + TUpdater::Sha256(content) + "\"}";
    }
    std::string manifest = "{\"start\": " + JsonText(start) + ", \"files\": [\n" + entries + "\n]}\n";
    // Written after the files, so a new manifest never names a file that is still to come.
    WriteFileBytes(folder + "/manifest.json", manifest);
    return manifest;
}

void RegisterTestCertificates() {
    // Never destroyed: the registry keeps a pointer to these bytes.
    static const std::string* pem = new std::string(TTestAuthority::Trusted().Pem());
    AddEmbeddedFile(TUpdater::CERTIFICATES, reinterpret_cast<const unsigned char*>(pem->data()),
                    static_cast<std::int64_t>(pem->size()));
}

void TSiteSuite::SetUpTestSuite() {
    RegisterTestCertificates();
    UpdaterFileInit();
    // One site serves the whole suite, so scripted behaviours, published files and logged requests
    // carry over from test to test unless they are replaced.
    site = new TTestSite();
}

void TSiteSuite::TearDownTestSuite() {
    delete site;
    // Cleared so that no stale pointer remains between this suite and the next one that sets up a
    // site.
    site = nullptr;
}
