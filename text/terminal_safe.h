// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace text {

/// Appends untrusted `text` to `out`, safe to print on one terminal line:
/// every C0 control, DEL and UTF-8-encoded C1 control becomes "\xNN" (ESC is
/// "\x1b", U+009B is "\x9b"). Everything else is kept byte for byte.
void appendTerminalSafe(std::string& out, std::string_view text);

} // namespace text
