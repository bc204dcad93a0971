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

// Bytes kept as they are go in a run at a time, not a byte at a time.
void appendTerminalSafe(std::string& out, std::string_view text) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c0 = byte < 0x20 || byte == 0x7F;
        if (!c0 && !isC1InUtf8(text, i))
            continue;
        out.append(text.substr(kept, i - kept));
        appendHexEscape(out, c0 ? byte : static_cast<unsigned char>(text[++i]));
        kept = i + 1;
    }
    out.append(text.substr(kept));
}

} // namespace text
