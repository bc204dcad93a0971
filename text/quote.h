// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace text {

/// `text` in double quotes, with quotes, backslashes, control bytes, DEL and
/// bytes that are not UTF-8 escaped, so that any input shows as one safe line.
std::string quote(std::string_view text);

/// One character in single quotes, escaped as `quote` does.
std::string quoteCharacter(std::string_view character);

} // namespace text
