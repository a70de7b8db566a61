// UTF-8 decoding into well-formed text, conversion to and from UTF-16,
// UTF-16 lengths and one-to-one case mapping.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

const char32_t FFFD = 0xFFFD;

// Strict reading of well-formed UTF-8: no code points when the text is not
// well-formed, so a decoder that lets a bad byte through is caught.
std::optional<std::u32string> CodePoints(const std::string& text) {
    std::u32string points;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
        if (length == 0 || at + length > text.size()) return std::nullopt;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            point = (point << 6) | (next & 0x3F);
        }
        const char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < lowest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return std::nullopt;
        }
        points += point;
        at += length;
    }
    return points;
}

std::string Hex(const std::string& bytes) {
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (!hex.empty()) hex += ' ';
        hex += DIGITS[byte >> 4];
        hex += DIGITS[byte & 0xF];
    }
    return hex.empty() ? "(empty)" : hex;
}

struct TDecodeCase {
    std::string bytes;
    std::u32string expected;
};

using namespace std::string_literals;

// Every rule of the decoding: each malformed sequence one U+FFFD.
const TDecodeCase DECODE_CASES[] = {
    {""s, U""},
    {"Az~"s, U"Az~"},
    {"\x00"s, {0}},
    {"a\x00" "b"s, {'a', 0, 'b'}},
    // Byte-order mark kept as a character.
    {"\xEF\xBB\xBF\x7B"s, {0xFEFF, '{'}},
    // Shortest and longest value of each length.
    {"\xC2\x80\xDF\xBF"s, {0x80, 0x7FF}},
    {"\xE0\xA0\x80\xEF\xBF\xBF"s, {0x800, 0xFFFF}},
    {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"s, {0x10000, 0x10FFFF}},
    {"\xF0\x9F\x98\x80"s, {0x1F600}},
    {"\xED\x9F\xBF\xEE\x80\x80"s, {0xD7FF, 0xE000}},
    // Surrogates are refused, high and low.
    {"\xED\xA0\x80"s, {FFFD}},
    {"\xED\xBF\xBF"s, {FFFD}},
    // Overlong forms are refused.
    {"\xC0\x80"s, {FFFD}},
    {"\xC1\xBF"s, {FFFD}},
    {"\xE0\x9F\xBF"s, {FFFD}},
    {"\xF0\x8F\xBF\xBF"s, {FFFD}},
    // Above U+10FFFF, with F4 and with the leads F5 to F7.
    {"\xF4\x90\x80\x80"s, {FFFD}},
    {"\xF5\x80\x80\x80"s, {FFFD}},
    {"\xF7\xBF\xBF\xBF"s, {FFFD}},
    // Bytes that lead nothing stand alone.
    {"\x80"s, {FFFD}},
    {"\xBF" "A"s, {FFFD, 'A'}},
    {"\x80\x80"s, {FFFD, FFFD}},
    {"\xF8"s, {FFFD}},
    {"\xFF" "A\xFE"s, {FFFD, 'A', FFFD}},
    {"\xF8\x88\x80\x80\x80"s, {FFFD, FFFD, FFFD, FFFD, FFFD}},
    // An invalid sequence swallows its full length, whatever the bytes are.
    {"\xC3\x41"s, {FFFD}},
    {"\xC3\x41\x42"s, {FFFD, 'B'}},
    {"\xC3\xC3\xA9"s, {FFFD, FFFD}},
    {"\xE2\x28\xA1\x41"s, {FFFD, 'A'}},
    {"\xF0\x9F\x41\x42\x43"s, {FFFD, 'C'}},
    // Runs of ASCII around sequences, and a sequence that ends a run badly.
    {"ab\xC3\xA9" "cd\xE2\x82\xAC" "ef"s, {'a', 'b', 0xE9, 'c', 'd', 0x20AC, 'e', 'f'}},
    {"abc\xC3"s, {'a', 'b', 'c', FFFD}},
    {"ab\xC3" "Acd"s, {'a', 'b', FFFD, 'c', 'd'}},
    {"ab\x80" "cd"s, {'a', 'b', FFFD, 'c', 'd'}},
    // A valid sequence right after an invalid one.
    {"\xC0\x80\xC3\xA9"s, {FFFD, 0xE9}},
    {"\x80\xE2\x82\xAC"s, {FFFD, 0x20AC}},
    // Cut off at the end: one replacement, and nothing after it.
    {"\xE2\x82"s, {FFFD}},
    {"A\xE2\x82"s, {'A', FFFD}},
    {"\xC3"s, {FFFD}},
    {"\xF0\x9F\x98"s, {FFFD}},
    {"\xE2\x41"s, {FFFD}},
    {"\xF0\x41\x42"s, {FFFD}},
};

// The UTF-16 code units of code points, encoded here on their own.
std::u16string Utf16Of(const std::u32string& points) {
    std::u16string units;
    for (const char32_t point : points) {
        if (point < 0x10000) {
            units += static_cast<char16_t>(point);
        } else {
            units += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
    }
    return units;
}

}  // namespace

TEST(StringFromUtf8, DecodesByTheLeadByteTable) {
    for (const TDecodeCase& c : DECODE_CASES) {
        const std::string text = StringFromUtf8(c.bytes);
        const std::optional<std::u32string> points = CodePoints(text);
        ASSERT_TRUE(points.has_value()) << Hex(c.bytes) << " gave ill-formed " << Hex(text);
        EXPECT_EQ(*points, c.expected) << Hex(c.bytes) << " gave " << Hex(text);
    }
}

TEST(StringFromUtf8, ReadsOnlyTheGivenCount) {
    const char bytes[] = "AB\xC3\xA9";
    EXPECT_EQ(CodePoints(StringFromUtf8(bytes, 3)), std::u32string({'A', 'B', FFFD}));
    EXPECT_EQ(CodePoints(StringFromUtf8(bytes, 4)), std::u32string({'A', 'B', 0xE9}));
    EXPECT_EQ(StringFromUtf8(bytes, 0), "");
}

// The text that the wide system functions see is decoded as StringFromUtf8 decodes.
TEST(Utf16FromString, DecodesByTheRulesOfStringFromUtf8) {
    for (const TDecodeCase& c : DECODE_CASES) {
        EXPECT_EQ(Utf16FromString(c.bytes), Utf16Of(c.expected)) << Hex(c.bytes);
        EXPECT_EQ(StringFromUtf16(Utf16FromString(c.bytes)), StringFromUtf8(c.bytes)) << Hex(c.bytes);
    }
    EXPECT_EQ(Utf16FromString("\xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC"), u"\u65E5\u672C \u20AC");  // 日本 €
}

TEST(StringFromUtf16, EncodesPairsAndReplacesLoneSurrogates) {
    const std::pair<std::u16string, std::string> cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"\u00E9\u20AC\u65E5", "\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5"},
        {std::u16string(u"a\0b", 3), "a\0b"s},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        // A high surrogate without its low one, a low one alone, a pair in the wrong order.
        {u"\xD83Dx", "\xEF\xBF\xBDx"},
        {u"x\xD83D", "x\xEF\xBF\xBD"},
        {u"\xDE00", "\xEF\xBF\xBD"},
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [units, text] : cases) EXPECT_EQ(StringFromUtf16(units), text) << Hex(text);
}

TEST(Utf16Length, CountsSurrogatePairsAsTwo) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9", 1},                    // é
        {"\xE2\x82\xAC", 1},                // €
        {"\xF0\x9F\x98\x80", 2},            // one emoji
        {"a\xF0\x9F\x98\x80" "b\xC3\xA9", 5},
        {std::string("\0x", 2), 2},
    };
    for (const auto& [text, length] : cases) {
        EXPECT_EQ(Utf16Length(text), length) << Hex(text);
    }
}

TEST(CaseMapping, MapsEachCharacterToOneOfTheSameLength) {
    struct TCaseCase {
        std::string text;
        std::string lower;
        std::string upper;
    };
    const TCaseCase cases[] = {
        {"", "", ""},
        {"Game.EXE 09_-", "game.exe 09_-", "GAME.EXE 09_-"},
        {"0123456789ABCDEFabcdef", "0123456789abcdefabcdef", "0123456789ABCDEFABCDEF"},
        {"\xC3\x80\xC3\x89\xC3\xA9", "\xC3\xA0\xC3\xA9\xC3\xA9", "\xC3\x80\xC3\x89\xC3\x89"},  // ÀÉé
        {"\xC3\xBF", "\xC3\xBF", "\xC5\xB8"},                                                    // ÿ, Ÿ
        {"\xCE\xA3\xCF\x83", "\xCF\x83\xCF\x83", "\xCE\xA3\xCE\xA3"},                            // Σσ
        {"\xD0\x9F\xD1\x80", "\xD0\xBF\xD1\x80", "\xD0\x9F\xD0\xA0"},                            // Пр
        // Beyond the BMP two code units stay as they are, even with a case pair.
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\x80", "\xF0\x90\x90\x80"},  // Deseret capital long I
        {"a\xF0\x9F\x98\x80Z", "a\xF0\x9F\x98\x80z", "A\xF0\x9F\x98\x80Z"},
        {"ABCdef\xC3\x89xyZ", "abcdef\xC3\xA9xyz", "ABCDEF\xC3\x89XYZ"},  // ASCII around É
    };
    for (const TCaseCase& c : cases) {
        EXPECT_EQ(LowerCase(c.text), c.lower) << Hex(c.text);
        EXPECT_EQ(UpperCase(c.text), c.upper) << Hex(c.text);
        EXPECT_EQ(Utf16Length(LowerCase(c.text)), Utf16Length(c.text)) << Hex(c.text);
        EXPECT_EQ(Utf16Length(UpperCase(c.text)), Utf16Length(c.text)) << Hex(c.text);
    }
}

TEST(CaseMapping, LeavesBytesThatAreNotUtf8Alone) {
    EXPECT_EQ(UpperCase("caf\xE9"), "CAF\xE9");
    EXPECT_EQ(LowerCase("A\xC3(B"), "a\xC3(b");
}
