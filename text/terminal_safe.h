// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace text {

/// Appends untrusted `text` to `out`, safe to print on one terminal line and
/// one line for any common line splitter: every C0 control, DEL and UTF-8-encoded
/// C1 control becomes "\xNN" (ESC is "\x1b", U+009B is "\x9b"), and the line and
/// paragraph separators become their UTF-8 bytes in that form (U+2028 is
/// "\xe2\x80\xa8"). Everything else is kept byte for byte.
void appendTerminalSafe(std::string& out, std::string_view text);

} // namespace text
