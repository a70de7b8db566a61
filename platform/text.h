// Text helpers. Texts are UTF-8 std::strings throughout; where a rule counts
// or orders UTF-16 code units, these helpers compute it as UTF-16 would.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Decodes bytes as UTF-8 and gives well-formed UTF-8 back. Never fails: each
// malformed sequence becomes one U+FFFD (consuming its full length), a
// sequence cut off at the end gives one U+FFFD and ends the text, and a
// byte-order mark stays as U+FEFF.
std::string StringFromUtf8(const void* bytes, std::size_t count);
std::string StringFromUtf8(std::string_view bytes);

// The UTF-16 code units of the text, each byte sequence decoded by the rules
// of StringFromUtf8, so that malformed bytes give U+FFFD as there.
std::u16string Utf16FromString(const std::string& text);

// The UTF-8 text of UTF-16 code units; a surrogate that is not part of a
// pair becomes U+FFFD.
std::string StringFromUtf16(const std::u16string& units);

// The number of UTF-16 code units the (well-formed UTF-8) text would take.
std::size_t Utf16Length(const std::string& text);

// Maps each character to its simple lower-case (upper-case) letter, one
// UTF-16 code unit to one, keeping the length in code units.
std::string LowerCase(const std::string& text);
std::string UpperCase(const std::string& text);

// The simple lower-case (upper-case) letter of one BMP character by the
// system's own character tables; the character itself when it has none.
char32_t SystemCaseOf(char32_t character, bool toLower);
