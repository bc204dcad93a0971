// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace hidaccess {

/// A device string as UTF-8, which is ASCII itself wherever the string is ASCII;
/// empty for no string. A value that is not a Unicode scalar value (a lone
/// surrogate, or one past U+10FFFF, or a negative wchar_t) becomes U+FFFD.
std::string toMultibyte(const wchar_t* wide);

} // namespace hidaccess
