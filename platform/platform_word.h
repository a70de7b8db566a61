// The platform word: the name of the system this build is for, as the update
// site's address names the release for it ("windows" on a Windows build,
// "linux" on a Linux build). The only thing above the platform layer that
// differs between the systems.
#pragma once

extern const char PLATFORM_WORD[];
