// SPDX-License-Identifier: MIT
#include "text/terminal_safe.h"

#include "text/hex.h"

namespace text {

namespace {

bool isC1InUtf8(std::string_view text, std::size_t at) {
    return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
           static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

} // namespace

void appendTerminalSafe(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            appendHexEscape(out, byte);
        } else if (isC1InUtf8(text, i)) {
            appendHexEscape(out, static_cast<unsigned char>(text[++i]));
        } else {
            out += static_cast<char>(byte);
        }
    }
}

} // namespace text
