// Lower-case hexadecimal encoding; the digest library of this platform has none.
#include "platform/hex.h"

std::string HexLower(const void* bytes, std::size_t count) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    const auto* data = static_cast<const unsigned char*>(bytes);
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += DIGITS[data[i] >> 4];
        text += DIGITS[data[i] & 0x0F];
    }
    return text;
}
