// The platform word of the Linux build: it fetches the Linux release.
#include "platform/platform_word.h"

const char PLATFORM_WORD[] = "linux";
