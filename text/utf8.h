// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

/// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 if
/// it does not start with one (overlong forms and surrogates are not well formed).
std::size_t utf8SequenceLength(std::string_view text);

/// Appends the UTF-8 encoding of `value`; U+FFFD in place of a value that is
/// not a Unicode scalar value (a surrogate, or past U+10FFFF).
void appendUtf8(std::string& out, char32_t value);

} // namespace text
