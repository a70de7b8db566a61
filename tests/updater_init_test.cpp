// The engine's start-up: the compiled-in CA bundle registered under its name
// once, in a form that libcurl loads as its trust store. Its own program,
// since the other engine tests register the tests' authority instead.
#include <string>

#include <gtest/gtest.h>

#include "engine/updater.h"
#include "platform/embedded_files.h"
#include "platform/failure.h"
#include "resources/embedded.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"

namespace {

TEST(UpdaterFileInit, RegistersTheBundleOnce) {
    UpdaterFileInit();
    UpdaterFileInit();
    EXPECT_EQ(EmbeddedFileData(TUpdater::CERTIFICATES), EMBEDDED_CACERT);
    EXPECT_EQ(EmbeddedFileSize(TUpdater::CERTIFICATES), EMBEDDED_CACERT_SIZE);
    const std::string bundle(reinterpret_cast<const char*>(EMBEDDED_CACERT),
                             static_cast<std::size_t>(EMBEDDED_CACERT_SIZE));
    EXPECT_EQ(bundle.rfind("##\n## Bundle of CA Root Certificates\n", 0), 0u);
    EXPECT_EQ(bundle.find('\r'), std::string::npos);
}

TEST(UpdaterFileInit, BundleIsLoadedAndTrustsNoTestAuthority) {
    UpdaterFileInit();
    TTestSite site;
    WriteFileBytes(site.Root() + "/linux/manifest.json", "{}");
    TUpdater updater;
    updater.siteUrl = site.BaseUrl() + "/linux";
    updater.OpenConnection();
    std::string failure;
    try {
        updater.FetchText(TUpdater::MANIFEST_NAME);
    } catch (const TFailure& caught) {
        failure = caught.Message();
    }
    // A bundle libcurl could not read would give "Problem with the SSL CA cert ...".
    EXPECT_EQ(failure, "SSL peer certificate or SSH remote key was not OK.");
}

}  // namespace
