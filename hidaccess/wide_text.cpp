// SPDX-License-Identifier: MIT
#include "hidaccess/wide_text.h"

#include "text/utf8.h"

#include <cwchar>

namespace hidaccess {

// The program never sets a locale, so the C library's conversion would be the
// C locale's, which writes ASCII as itself and stops at the first character
// past it. UTF-8 writes ASCII alike and keeps every other character readable.
std::string toMultibyte(const wchar_t* wide) {
    std::string text;
    if (wide == nullptr)
        return text;
    const std::size_t length = std::wcslen(wide);
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        text::appendUtf8(text, static_cast<char32_t>(wide[i]));
    return text;
}

} // namespace hidaccess
