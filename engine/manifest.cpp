// Reading and validating the manifest document. Parse either gives a complete
// manifest that satisfies every rule or throws the first broken rule's message.
#include "engine/manifest.h"

#include <jansson.h>

#include "platform/failure.h"
#include "platform/text.h"

namespace {

const char* const NOT_AN_OBJECT = "The update site sent a manifest that is not a JSON object";
const char* const NO_START = "The manifest names no program to start";
const char* const NO_FILES = "The manifest has no files";
const char* const OUTSIDE_GAME_FOLDER = "The manifest names a file outside the game folder: ";
const char* const START_NOT_HELD = "The manifest does not hold the program it starts";
const std::string SAFE_CHARACTERS =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";
const std::size_t SHA256_LENGTH = 64;

// Owns one reference to a JSON value, so every way out of Parse releases it.
struct TJsonRelease {
    void operator()(json_t* value) const { json_decref(value); }
};
using TJsonOwner = std::unique_ptr<json_t, TJsonRelease>;

std::string StringMember(const json_t* object, const char* key) {
    const json_t* member = json_object_get(object, key);
    if (!json_is_string(member)) return "";
    return StringFromUtf8(json_string_value(member), json_string_length(member));
}

std::int64_t IntegerMember(const json_t* object, const char* key) {
    const json_t* member = json_object_get(object, key);
    if (!json_is_integer(member)) return 0;
    return json_integer_value(member);
}

bool IsSafePart(const std::string& part) {
    return !part.empty() && part.front() != '.' && part.back() != '.' &&
           part.find_first_not_of(SAFE_CHARACTERS) == std::string::npos;
}

}  // namespace

std::shared_ptr<TManifest> TManifest::Parse(const std::string& text) {
    // The text goes to jansson as a C string: a NUL inside ends what it reads.
    json_error_t error;
    const TJsonOwner root(json_loads(text.c_str(), 0, &error));
    if (!json_is_object(root.get())) throw TFailure(NOT_AN_OBJECT);

    auto manifest = std::make_shared<TManifest>();
    manifest->text = text;

    manifest->start = StringMember(root.get(), "start");
    if (manifest->start.empty() || !IsSafePath(manifest->start)) throw TFailure(NO_START);

    const json_t* files = json_object_get(root.get(), "files");
    if (!json_is_array(files)) throw TFailure(NO_FILES);

    for (std::size_t index = 0; index < json_array_size(files); ++index) {
        const json_t* element = json_array_get(files, index);
        if (!json_is_object(element)) continue;
        manifest->Add(ReadFile(element));
    }

    if (manifest->files.count(manifest->start) == 0) throw TFailure(START_NOT_HELD);
    return manifest;
}

TManifestFileRef TManifest::ReadFile(const json_t* element) {
    auto file = std::make_shared<TManifestFile>();
    file->path = StringMember(element, "path");
    file->size = IntegerMember(element, "size");
    file->sha256 = LowerCase(StringMember(element, "sha256"));

    if (file->path.empty() || !IsSafePath(file->path)) {
        throw TFailure(OUTSIDE_GAME_FOLDER + file->path);
    }
    if (file->size < 0 || Utf16Length(file->sha256) != SHA256_LENGTH) {
        throw TFailure("The manifest describes " + file->path + " wrongly");
    }
    return file;
}

bool TManifest::IsSafePath(const std::string& path) {
    if (path.empty()) return false;
    std::size_t partStart = 0;
    while (true) {
        const std::size_t slash = path.find('/', partStart);
        const std::size_t partEnd = slash == std::string::npos ? path.size() : slash;
        if (!IsSafePart(path.substr(partStart, partEnd - partStart))) return false;
        if (slash == std::string::npos) return true;
        partStart = slash + 1;
    }
}

void TManifest::Add(const TManifestFileRef& file) {
    if (!files.emplace(file->path, file).second) {
        throw TFailure("The manifest names " + file->path + " twice");
    }
}

bool TManifest::Holds(const TManifestFile& file) const {
    const auto found = files.find(file.path);
    if (found == files.end()) return false;
    return found->second->sha256 == file.sha256 && found->second->size == file.size;
}
