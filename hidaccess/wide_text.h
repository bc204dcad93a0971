// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace hidaccess {

/// A device string in the multibyte encoding of the start-up locale; empty for
/// no string. Where that locale cannot represent it, or its conversion would
/// lose a character, the whole string in UTF-8, with U+FFFD for values that are
/// not Unicode scalar values.
std::string toMultibyte(const wchar_t* wide);

} // namespace hidaccess
