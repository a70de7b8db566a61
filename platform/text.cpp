// UTF-8 decoding, conversion to and from UTF-16, UTF-16 lengths and
// one-to-one case mapping. Decoding never fails and always gives well-formed
// text; case mapping keeps the length in UTF-16 code units. Runs of ASCII,
// which stand for themselves, take a short way through decoding and case
// mapping.
#include "platform/text.h"

#include <cstdint>

namespace {

const char32_t REPLACEMENT = 0xFFFD;

// One decoding step: the character that the sequence at the read position
// gives, and how many bytes it takes. An invalid sequence (cut off at the end
// included) is not valid and still consumes its full length, at most what
// is left.
struct TUtf8Step {
    char32_t character = REPLACEMENT;
    std::size_t length = 1;
    bool valid = false;
};

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The number of ASCII bytes from the position on: each stands for itself.
std::size_t AsciiRun(const unsigned char* bytes, std::size_t count, std::size_t at) {
    std::size_t end = at;
    while (end < count && bytes[end] < 0x80) ++end;
    return end - at;
}

// The sequence length a lead byte announces, the lowest value the sequence
// may encode and the lead's own value bits; no value bits mark a byte that
// can start no character.
struct TLead {
    std::size_t length;
    char32_t lowest;
    unsigned char valueBits;
};

TLead LeadOf(unsigned char byte) {
    if (byte <= 0x7F) return {1, 0, 0x7F};
    if (byte <= 0xBF) return {1, 0, 0};
    if (byte <= 0xDF) return {2, 0x80, 0x1F};
    if (byte <= 0xEF) return {3, 0x800, 0x0F};
    if (byte <= 0xF7) return {4, 0x10000, 0x07};
    return {1, 0, 0};
}

bool IsSurrogate(char32_t character) {
    return character >= 0xD800 && character <= 0xDFFF;
}

TUtf8Step DecodeStep(const unsigned char* bytes, std::size_t count, std::size_t at) {
    const TLead lead = LeadOf(bytes[at]);
    TUtf8Step step;
    if (lead.length == 1) {
        step.valid = lead.valueBits != 0;
        if (step.valid) step.character = bytes[at];
        return step;
    }
    if (count - at < lead.length) {
        // Cut off at the end: the rest of the input is this one replacement.
        step.length = count - at;
        return step;
    }
    step.length = lead.length;
    char32_t value = bytes[at] & lead.valueBits;
    for (std::size_t i = 1; i < lead.length; ++i) {
        const unsigned char next = bytes[at + i];
        if (!IsContinuation(next)) return step;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < lead.lowest || value > 0x10FFFF || IsSurrogate(value)) return step;
    step.character = value;
    step.valid = true;
    return step;
}

void AppendUtf8(std::string& text, char32_t character) {
    if (character < 0x80) {
        text += static_cast<char>(character);
    } else if (character < 0x800) {
        text += static_cast<char>(0xC0 | (character >> 6));
        text += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        text += static_cast<char>(0xE0 | (character >> 12));
        text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (character >> 18));
        text += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    }
}

char32_t MapAscii(char32_t character, bool toLower) {
    if (toLower && character >= 'A' && character <= 'Z') return character + ('a' - 'A');
    if (!toLower && character >= 'a' && character <= 'z') return character - ('a' - 'A');
    return character;
}

// Maps one BMP character to one BMP character; characters outside the BMP
// take two code units and are left alone, as is any mapping that would leave
// the BMP.
char32_t MapCharacter(char32_t character, bool toLower) {
    if (character < 0x80 || character > 0xFFFF) return MapAscii(character, toLower);
    const char32_t result = SystemCaseOf(character, toLower);
    if (result > 0xFFFF || IsSurrogate(result)) return character;
    return result;
}

void AppendUtf16(std::u16string& units, char32_t character) {
    if (character < 0x10000) {
        units += static_cast<char16_t>(character);
        return;
    }
    character -= 0x10000;
    units += static_cast<char16_t>(0xD800 | (character >> 10));
    units += static_cast<char16_t>(0xDC00 | (character & 0x3FF));
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Bytes that are not well-formed UTF-8 are copied unchanged.
std::string MapCase(const std::string& text, bool toLower) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // ASCII text maps byte by byte, on a copy.
    if (AsciiRun(bytes, text.size(), 0) == text.size()) {
        std::string mapped = text;
        for (char& c : mapped) c = static_cast<char>(MapAscii(static_cast<unsigned char>(c), toLower));
        return mapped;
    }
    std::string mapped;
    mapped.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const TUtf8Step step = DecodeStep(bytes, text.size(), at);
        if (step.valid) {
            AppendUtf8(mapped, MapCharacter(step.character, toLower));
        } else {
            mapped.append(text, at, step.length);
        }
        at += step.length;
    }
    return mapped;
}

}  // namespace

std::string StringFromUtf8(const void* bytes, std::size_t count) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    std::string text;
    text.reserve(count);
    for (std::size_t at = 0; at < count;) {
        const std::size_t ascii = AsciiRun(data, count, at);
        text.append(reinterpret_cast<const char*>(data + at), ascii);
        at += ascii;
        if (at == count) break;
        const TUtf8Step step = DecodeStep(data, count, at);
        AppendUtf8(text, step.character);
        at += step.length;
    }
    return text;
}

std::string StringFromUtf8(std::string_view bytes) {
    return StringFromUtf8(bytes.data(), bytes.size());
}

std::u16string Utf16FromString(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::u16string units;
    units.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const TUtf8Step step = DecodeStep(bytes, text.size(), at);
        AppendUtf16(units, step.character);
        at += step.length;
    }
    return units;
}

std::string StringFromUtf16(const std::u16string& units) {
    std::string text;
    text.reserve(units.size());
    for (std::size_t at = 0; at < units.size(); ++at) {
        const char16_t unit = units[at];
        if (IsHighSurrogate(unit) && at + 1 < units.size() && IsLowSurrogate(units[at + 1])) {
            AppendUtf8(text, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[at + 1]) - 0xDC00));
            ++at;
        } else {
            AppendUtf8(text, IsSurrogate(unit) ? REPLACEMENT : unit);
        }
    }
    return text;
}

std::size_t Utf16Length(const std::string& text) {
    std::size_t length = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsContinuation(byte)) continue;
        // A four-byte sequence is a character beyond the BMP: a surrogate pair.
        length += byte >= 0xF0 ? 2 : 1;
    }
    return length;
}

std::string LowerCase(const std::string& text) {
    return MapCase(text, true);
}

std::string UpperCase(const std::string& text) {
    return MapCase(text, false);
}
