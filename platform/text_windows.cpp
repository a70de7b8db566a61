// Case mapping of one character by the system's invariant (locale-neutral)
// tables, one UTF-16 code unit to one.
#include "platform/text.h"

#include <windows.h>

char32_t SystemCaseOf(char32_t character, bool toLower) {
    wchar_t unit = static_cast<wchar_t>(character);
    wchar_t mapped = unit;
    const DWORD flags = toLower ? LCMAP_LOWERCASE : LCMAP_UPPERCASE;
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, flags, &unit, 1, &mapped, 1, nullptr, nullptr, 0) != 1) {
        return character;
    }
    return mapped;
}
