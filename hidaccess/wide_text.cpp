// SPDX-License-Identifier: MIT
#include "hidaccess/wide_text.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

namespace hidaccess {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

bool isScalarValue(char32_t value) {
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

void appendUtf8(std::string& out, char32_t value) {
    if (!isScalarValue(value))
        value = ReplacementCharacter;
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

std::string toUtf8(const wchar_t* wide, std::size_t length) {
    std::string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        appendUtf8(text, static_cast<char32_t>(wide[i]));
    return text;
}

// glibc drops Unicode tag characters (U+E0000 to U+E007F) that the locale cannot
// show, and still reports success. Only a conversion that reads back as the same
// string has kept every character.
bool readsBackAs(const std::string& text, const wchar_t* wide, std::size_t length) {
    std::wstring back(length + 1, L'\0');
    return std::mbstowcs(back.data(), text.c_str(), back.size()) == length &&
           std::equal(wide, wide + length, back.data());
}

} // namespace

std::string toMultibyte(const wchar_t* wide) {
    if (wide == nullptr)
        return {};
    const std::size_t length = std::wcslen(wide);
    std::string buffer((length + 1) * MB_CUR_MAX, '\0');
    // The program never sets a locale, so this is the C locale, which stops at
    // the first character past ASCII; UTF-8 then keeps the whole string readable.
    if (std::wcstombs(buffer.data(), wide, buffer.size()) == static_cast<std::size_t>(-1))
        return toUtf8(wide, length);
    buffer.resize(buffer.find('\0'));
    return readsBackAs(buffer, wide, length) ? buffer : toUtf8(wide, length);
}

} // namespace hidaccess
