// A local HTTPS update site for driving the real launcher: it serves a folder
// on 127.0.0.1 under a certificate of the tests' own authority (the one that
// launcher_test_ca trusts), optionally slowly, until it is destroyed.
#pragma once

#include <map>
#include <string>

#include "tests/support/temp_folder.h"

class TSampleSite {
public:
    // bytesPerSecond 0 serves at full speed.
    explicit TSampleSite(int bytesPerSecond = 0);
    ~TSampleSite();
    TSampleSite(const TSampleSite&) = delete;
    TSampleSite& operator=(const TSampleSite&) = delete;

    // The base address for --from; the release lies under Folder() + "/linux".
    std::string BaseUrl() const;
    std::string ReleaseFolder() const { return folder / "linux"; }

    // Writes the files (path -> content) into the release and a manifest that
    // lists them; gives the manifest's text.
    std::string Publish(const std::map<std::string, std::string>& files, const std::string& start);

private:
    TTempFolder folder;
    int server = -1;
    int port = 0;
};
