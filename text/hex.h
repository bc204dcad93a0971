// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace text {

/// Appends the low `digits` hexadecimal digits of `value`, lowercase and zero-padded;
/// `digits` is at most 8, the digits an unsigned holds.
void appendHex(std::string& out, unsigned value, int digits);

/// Appends "\xNN", the escape that shows `byte` as two hexadecimal digits.
void appendHexEscape(std::string& out, unsigned char byte);

} // namespace text
