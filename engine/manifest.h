// The manifest of one release: the program to start and every file with its
// size and SHA-256 digest, read from the JSON document that the update site
// serves (and that the game folder keeps as its installed copy). A manifest
// returned by Parse is complete and valid and never changes afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct json_t;

class TManifestFile {
public:
    std::string path;
    std::int64_t size = 0;
    std::string sha256;
};

using TManifestFileRef = std::shared_ptr<const TManifestFile>;

class TManifest {
public:
    std::string text;
    std::string start;
    // Keys in ascending order (byte order of safe paths equals UTF-16 order).
    std::map<std::string, TManifestFileRef> files;

    // The manifest in the text; throws TFailure with the first broken rule's message.
    static std::shared_ptr<TManifest> Parse(const std::string& text);
    // One object element of "files"; throws TFailure on a bad path or description.
    static TManifestFileRef ReadFile(const json_t* element);
    // True when the path cannot lead outside the game folder.
    static bool IsSafePath(const std::string& path);

    // Puts the entry under its path; throws TFailure when the path is there already.
    void Add(const TManifestFileRef& file);
    // True when an entry under exactly that path has the same sha256 and size.
    bool Holds(const TManifestFile& file) const;
};

using TManifestRef = std::shared_ptr<const TManifest>;
