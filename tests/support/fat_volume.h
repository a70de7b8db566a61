// A FAT volume for tests, the kind of file system that has neither
// no-replace renames nor hard links: a small image made by mkfs.vfat and
// mounted with fusefat (FUSE: the kernel here may lack vfat), unmounted again
// when the object goes. Where one cannot be made, Path() is empty and
// Problem() says why, for the skip message.
#pragma once

#include <string>

#include "tests/support/temp_folder.h"

class TFatVolume {
public:
    TFatVolume();
    ~TFatVolume();
    TFatVolume(const TFatVolume&) = delete;
    TFatVolume& operator=(const TFatVolume&) = delete;

    // The volume's root folder; empty when there is no volume.
    const std::string& Path() const { return mounted; }
    const std::string& Problem() const { return problem; }

private:
    TTempFolder folder;
    std::string mounted;
    std::string problem;
};
