// Case mapping of one character by the C library's tables for UTF-8.
#include "platform/text.h"

#include <locale.h>
#include <wctype.h>

namespace {

// A private UTF-8 character type, so that case mapping knows every BMP letter
// without touching the process's own locale. Null when the system lacks it;
// then only ASCII letters are mapped.
locale_t CaseLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return locale;
}

}  // namespace

char32_t SystemCaseOf(char32_t character, bool toLower) {
    const locale_t locale = CaseLocale();
    if (locale == locale_t(0)) return character;
    const wint_t mapped = toLower ? towlower_l(character, locale) : towupper_l(character, locale);
    return static_cast<char32_t>(mapped);
}
