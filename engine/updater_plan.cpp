// The update plan: which entries of the latest manifest must be downloaded and
// which installed files the release dropped. Planning trusts the installed
// manifest and asks the disk only for a file's kind and length, never its bytes.
#include <exception>

#include "engine/updater.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace {

const char* const UNREADABLE_NOTICE = "The installed manifest cannot be read, so every file is checked again: ";

bool IsRegularFile(const std::string& path) {
    return PathKind(path) == 1;
}

}  // namespace

TManifestRef TUpdater::InstalledManifest() {
    const std::string path = folder + "/" + MANIFEST_NAME;
    if (!IsRegularFile(path)) return std::make_shared<TManifest>();

    std::string caught;
    try {
        return TManifest::Parse(ReadTextFile(path, true));
    } catch (...) {
        caught = FailureText(std::current_exception());
    }
    // An unreadable copy is not a failure of the attempt: it only costs downloads.
    PrintLine(UNREADABLE_NOTICE + caught);
    return std::make_shared<TManifest>();
}

std::vector<TManifestFileRef> TUpdater::NeededFiles() {
    std::vector<TManifestFileRef> needed;
    for (const auto& [path, file] : latest->files) {
        // The disk is asked only about entries that the installed manifest vouches for.
        const std::string target = folder + "/" + path;
        const bool current = installed->Holds(*file) && IsRegularFile(target) && FileLength(target) == file->size;
        if (!current) needed.push_back(file);
    }
    return needed;
}

void TUpdater::RemoveDroppedFiles() {
    for (const auto& [path, file] : installed->files) {
        if (latest->files.count(path) != 0) continue;
        const std::string target = folder + "/" + path;
        // Folders and other kinds of entry are left alone.
        if (!IsRegularFile(target)) continue;
        if (!RemoveFile(target)) throw TFailure("Cannot remove " + target + ", which may be in use");
    }
}
