// The FAT volume by Debian's tools: mkfs.vfat (dosfstools) and fusefat.
#include "tests/support/fat_volume.h"

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/run_program.h"

namespace {

constexpr const char* MKFS = "/usr/sbin/mkfs.vfat";
constexpr const char* FUSEFAT = "/usr/bin/fusefat";
constexpr const char* FUSERMOUNT = "/usr/bin/fusermount";
constexpr std::uintmax_t IMAGE_BYTES = 64 << 20;

// Whether a file system other than the folder's parent's is mounted at the folder.
bool MountedAt(const std::string& folder) {
    struct stat inner {}, outer {};
    return stat(folder.c_str(), &inner) == 0 && stat((folder + "/..").c_str(), &outer) == 0 &&
           inner.st_dev != outer.st_dev;
}

}  // namespace

TFatVolume::TFatVolume() {
    for (const char* tool : {MKFS, FUSEFAT, FUSERMOUNT}) {
        if (access(tool, X_OK) != 0) {
            problem = std::string(tool) + " is not installed (Debian's dosfstools, fusefat and fuse packages)";
            return;
        }
    }
    const std::string image = folder / "fat.img";
    const std::string root = folder / "volume";
    WriteFileBytes(image, "");
    std::filesystem::resize_file(image, IMAGE_BYTES);
    std::filesystem::create_directory(root);
    TProgramResult made = RunProgram({MKFS, image});
    if (made.status != 0) {
        problem = "mkfs.vfat failed: " + made.error;
        return;
    }
    // The daemon keeps the standard streams it was given, so it gets none of ours.
    TProgramResult mount = RunProgram(
        {"/bin/sh", "-c", "exec \"$0\" -o rw+ \"$1\" \"$2\" </dev/null >/dev/null 2>&1", FUSEFAT, image, root});
    if (mount.status != 0 || !MountedAt(root)) {
        problem = "fusefat cannot mount a FAT image here (is /dev/fuse usable?)";
        return;
    }
    mounted = root;
}

TFatVolume::~TFatVolume() {
    if (mounted.empty()) return;
    if (RunProgram({FUSERMOUNT, "-u", mounted}).status != 0) RunProgram({FUSERMOUNT, "-u", "-z", mounted});
}
