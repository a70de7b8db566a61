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

bool IsFileOfLength(const std::string& path, std::int64_t length) {
    const TPathFacts onDisk = PathFacts(path);
    return onDisk.kind == 1 && onDisk.length == length;
}

}  // namespace

TManifestRef TUpdater::InstalledManifest() {
    const std::string path = folder + "/" + MANIFEST_NAME;
    if (!IsRegularFile(path)) return std::make_shared<TManifest>();

    std::string caught;
    try {
        const std::string text = ReadTextFile(path, true);
        // The fetched text, parsed already: the same text gives the same manifest.
        if (latest && text == latest->text) return latest;
        return TManifest::Parse(text);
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
        const bool current = installed->Holds(*file) && IsFileOfLength(folder + "/" + path, file->size);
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
