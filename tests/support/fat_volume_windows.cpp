// No FAT volume on the Windows build: its tests run under Wine on the Linux
// side's file system, where nothing can be mounted from inside.
#include "tests/support/fat_volume.h"

TFatVolume::TFatVolume() : problem("the Windows build mounts no FAT image: it runs on the host's file system") {}

TFatVolume::~TFatVolume() = default;
