// Installation of one release file: download, verify, write the part file
// beside the target, put it in place, count it. No partly written file ever
// stands under the target's name, and a download that fails its tests
// changes nothing on disk.
#include "engine/updater.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace {

std::string DamagedMessage(const std::string& path) {
    return "The download of " + path + " is damaged";
}

}  // namespace

void TUpdater::Install(const TManifestFile& file) {
    // No more than the entry's size plus one byte (MAX_BYTES + 1 at most) is
    // taken, so a body that never ends fails the size test instead of filling
    // the memory.
    const std::string_view bytes = FetchBytes(siteUrl + "/" + file.path, file.size);
    const std::string target = folder + "/" + file.path;
    const std::string partFile = target + ".part";
    // A byte array never holds more than MAX_BYTES, so no larger entry can pass.
    if (file.size > MAX_BYTES || static_cast<std::int64_t>(bytes.size()) != file.size) {
        throw TFailure(DamagedMessage(file.path));
    }
    if (Sha256(bytes) != file.sha256) throw TFailure(DamagedMessage(file.path));
    if (!MakeFolder(FolderOf(target), true)) throw TFailure("Cannot make the folder of " + target);
    SaveBytes(bytes, partFile);
    if (PathKind(target) == 1 && !RemoveFile(target)) {
        throw TFailure("Cannot replace " + target + ", which may be in use");
    }
    if (!RenamePath(partFile, target)) throw TFailure("Cannot move " + partFile + " to " + target);
    MakeRunnable(target);
    std::lock_guard<std::mutex> guard(lock);
    doneBytes += file.size;
}

void TUpdater::MakeRunnable(const std::string& path) {
    AddRunPermission(path);
}

void TUpdater::SaveBytes(std::string_view bytes, const std::string& path) {
    std::unique_ptr<TFileStream> stream = OpenWriteStream(path);
    if (!stream) throw TFailure("Cannot write " + path);
    std::int64_t written = stream->Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    CloseFileStream(*stream);
    if (written != static_cast<std::int64_t>(bytes.size())) throw TFailure("Cannot write all of " + path);
}
