// SPDX-License-Identifier: MIT
#include "tests/test_name.h"
#include "text/hex.h"
#include "text/quote.h"
#include "text/terminal_safe.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

namespace {

struct SequenceCase {
    const char* what;
    std::string_view bytes;
    std::size_t length;
};

void PrintTo(const SequenceCase& row, std::ostream* os) {
    *os << row.what;
}

const SequenceCase SequenceCases[] = {
    {"nothing", "", 0},
    {"ASCII", "a", 1},
    {"two bytes", "\xc3\xa9", 2},
    {"three bytes", "\xe2\x84\xa2", 3},
    {"four bytes", "\xf0\x9f\x98\x80", 4},
    {"only the first sequence counts", "\xc3\xa9z", 2},
    {"a lone continuation byte", "\x80", 0},
    {"an overlong two-byte form", "\xc0\xaf", 0},
    {"an overlong three-byte form", "\xe0\x80\xaf", 0},
    {"an overlong four-byte form", "\xf0\x80\x80\xaf", 0},
    {"the last overlong three-byte form", "\xe0\x9f\xbf", 0},
    {"the first three-byte form", "\xe0\xa0\x80", 3},
    {"the last overlong four-byte form", "\xf0\x8f\xbf\xbf", 0},
    {"the first four-byte form", "\xf0\x90\x80\x80", 4},
    {"the last scalar value", "\xf4\x8f\xbf\xbf", 4},
    {"the last value before the surrogates", "\xed\x9f\xbf", 3},
    {"the first high surrogate", "\xed\xa0\x80", 0},
    {"the last high surrogate", "\xed\xaf\xbf", 0},
    {"the first low surrogate", "\xed\xb0\x80", 0},
    {"the last low surrogate", "\xed\xbf\xbf", 0},
    {"the first value past the surrogates", "\xee\x80\x80", 3},
    {"past U+10FFFF", "\xf4\x90\x80\x80", 0},
    {"a lead byte past F4", "\xf5\x80\x80\x80", 0},
    {"cut short", "\xe2\x84", 0},
    {"a bad continuation byte", "\xe2\x28\xa1", 0},
};

class Utf8SequenceLength : public testing::TestWithParam<SequenceCase> {};

TEST_P(Utf8SequenceLength, AcceptsOnlyWellFormedSequences) {
    EXPECT_EQ(text::utf8SequenceLength(GetParam().bytes), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8SequenceLength, testing::ValuesIn(SequenceCases), NamedByWhat);

struct EncodingCase {
    const char* what;
    char32_t value;
    std::string_view utf8;
};

void PrintTo(const EncodingCase& row, std::ostream* os) {
    *os << row.what;
}

const EncodingCase EncodingCases[] = {
    {"the last one-byte value", 0x7F, "\x7f"},
    {"the first two-byte value", 0x80, "\xc2\x80"},
    {"the last two-byte value", 0x7FF, "\xdf\xbf"},
    {"the first three-byte value", 0x800, "\xe0\xa0\x80"},
    {"the last three-byte value", 0xFFFF, "\xef\xbf\xbf"},
    {"the first four-byte value", 0x10000, "\xf0\x90\x80\x80"},
    {"the last scalar value", 0x10FFFF, "\xf4\x8f\xbf\xbf"},
    {"the last value before the surrogates", 0xD7FF, "\xed\x9f\xbf"},
    {"the first high surrogate becomes U+FFFD", 0xD800, "\xef\xbf\xbd"},
    {"the last high surrogate becomes U+FFFD", 0xDBFF, "\xef\xbf\xbd"},
    {"the first low surrogate becomes U+FFFD", 0xDC00, "\xef\xbf\xbd"},
    {"the last low surrogate becomes U+FFFD", 0xDFFF, "\xef\xbf\xbd"},
    {"the first value past the surrogates", 0xE000, "\xee\x80\x80"},
    {"a value past U+10FFFF becomes U+FFFD", 0x110000, "\xef\xbf\xbd"},
};

class AppendUtf8 : public testing::TestWithParam<EncodingCase> {};

TEST_P(AppendUtf8, EncodesAtTheBoundsOfEachLength) {
    std::string out = "<";
    text::appendUtf8(out, GetParam().value);
    EXPECT_EQ(out.substr(0, 1), "<");
    EXPECT_EQ(std::string_view(out).substr(1), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Table, AppendUtf8, testing::ValuesIn(EncodingCases), NamedByWhat);

TEST(Utf8, EveryScalarValueEncodesAsOneWellFormedSequence) {
    for (char32_t value = 0; value <= 0x10FFFF; ++value) {
        if (value == 0xD800)
            value = 0xE000;
        std::string out;
        text::appendUtf8(out, value);
        ASSERT_EQ(text::utf8SequenceLength(out), out.size())
            << std::hex << static_cast<std::uint32_t>(value);
    }
}

struct EscapeCase {
    const char* what;
    std::string_view input;
    std::string_view shown;
};

void PrintTo(const EscapeCase& row, std::ostream* os) {
    *os << row.what;
}

const EscapeCase TerminalCases[] = {
    {"plain text stays", "Glorious Model O", "Glorious Model O"},
    {"C0 controls and DEL", "\x1b[2J\a\x7f", "\\x1b[2J\\x07\\x7f"},
    {"a C1 control in UTF-8",
     "a\xc2\x9b"
     "1m",
     "a\\x9b1m"},
    {"the bounds of C0", std::string_view("\x00\x1f\x20", 3), "\\x00\\x1f "},
    {"the bounds of DEL", "\x7e\x7f", "~\\x7f"},
    {"the bounds of C1", "\xc2\x80\xc2\x9f\xc2\xa0", "\\x80\\x9f\xc2\xa0"},
    {"C1 bytes outside UTF-8 stay", "\x85\x9b", "\x85\x9b"},
    {"a lead byte at the end stays", "\xc2", "\xc2"},
    {"bytes that are not UTF-8 stay", "\xff\xfe", "\xff\xfe"},
    {"printf directives stay", "%s%n", "%s%n"},
    {"the line and paragraph separators", "a\xe2\x80\xa8z\xe2\x80\xa9",
     "a\\xe2\\x80\\xa8z\\xe2\\x80\\xa9"},
    {"the neighbours of the separators stay", "\xe2\x80\xa7\xe2\x80\xaa", "\xe2\x80\xa7\xe2\x80\xaa"},
    {"a separator cut short stays", "\xe2\x80", "\xe2\x80"},
};

class TerminalSafe : public testing::TestWithParam<EscapeCase> {};

TEST_P(TerminalSafe, EscapesEveryControl) {
    std::string out = "<";
    text::appendTerminalSafe(out, GetParam().input);
    EXPECT_EQ(out.substr(0, 1), "<");
    EXPECT_EQ(std::string_view(out).substr(1), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, TerminalSafe, testing::ValuesIn(TerminalCases), NamedByWhat);

const EscapeCase QuoteCases[] = {
    {"plain text", "abc", "\"abc\""},
    {"named escapes", "\a\b\f\n\r\t\v\\", "\"\\a\\b\\f\\n\\r\\t\\v\\\\\""},
    {"the delimiter", "\"", "\"\\\"\""},
    {"the other quote stays", "'", "\"'\""},
    {"other controls and DEL", "\x01\x1b\x7f", "\"\\x01\\x1b\\x7f\""},
    {"a byte that is not UTF-8", "\xff", "\"\\xff\""},
    {"a low surrogate is not UTF-8", "\xed\xb0\x80", "\"\\xed\\xb0\\x80\""},
    {"the bounds of C0", std::string_view("\x00\x1f\x20", 3), "\"\\x00\\x1f \""},
    {"the bounds of DEL", "\x7e\x7f", "\"~\\x7f\""},
    {"a C1 control", "\xc2\x85", "\"\\u0085\""},
    {"the bounds of C1", "\xc2\x80\xc2\x9f\xc2\xa0", "\"\\u0080\\u009f\xc2\xa0\""},
    {"UTF-8 past C1 stays", "\xc2\xa0\xc3\xa9", "\"\xc2\xa0\xc3\xa9\""},
    {"a lead byte followed by one that is no continuation",
     "\xe1\xc2\x9b"
     "2J",
     "\"\\xe1\\u009b2J\""},
};

class Quote : public testing::TestWithParam<EscapeCase> {};

TEST_P(Quote, ShowsAnyTextAsOneSafeLine) {
    EXPECT_EQ(text::quote(GetParam().input), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, Quote, testing::ValuesIn(QuoteCases), NamedByWhat);

TEST(Quote, ACharacterGoesInSingleQuotes) {
    EXPECT_EQ(text::quoteCharacter("x"), "'x'");
    EXPECT_EQ(text::quoteCharacter("'"), "'\\''");
    EXPECT_EQ(text::quoteCharacter("\""), "'\"'");
}

TEST(Hex, KeepsTheLowDigitsZeroPadded) {
    std::string out;
    text::appendHex(out, 0, 4);
    text::appendHex(out, 0xbeef, 4);
    text::appendHex(out, 0x12345, 4);
    text::appendHex(out, 0xf, 2);
    text::appendHexEscape(out, 0x1b);
    EXPECT_EQ(out, "0000beef23450f\\x1b");
}

} // namespace
