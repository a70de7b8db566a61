// The platform word of the Windows build: it fetches the Windows release.
#include "platform/platform_word.h"

const char PLATFORM_WORD[] = "windows";
