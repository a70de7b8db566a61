// The Windows bodies' bridge between the launcher's UTF-8 texts and the wide
// strings of the system's functions, where a wchar_t is one UTF-16 code unit.
// Malformed UTF-8 gives U+FFFD by the rules of StringFromUtf8.
#pragma once

#include <string>

#include "platform/text.h"

inline std::wstring WideFromString(const std::string& text) {
    const std::u16string units = Utf16FromString(text);
    return std::wstring(units.begin(), units.end());
}

inline std::string StringFromWide(const wchar_t* text, std::size_t count) {
    return StringFromUtf16(std::u16string(text, text + count));
}

inline std::string StringFromWide(const std::wstring& text) {
    return StringFromWide(text.data(), text.size());
}
