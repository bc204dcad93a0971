// SPDX-License-Identifier: MIT
#include "text/terminal_safe.h"

#include "text/hex.h"

namespace text {

namespace {

bool isC1InUtf8(std::string_view rest) {
    return rest.size() >= 2 && static_cast<unsigned char>(rest[0]) == 0xC2 &&
           static_cast<unsigned char>(rest[1]) >= 0x80 &&
           static_cast<unsigned char>(rest[1]) <= 0x9F;
}

// U+2028 and U+2029, which many line splitters break a line at, as they do at
// NEL: Python's str.splitlines, JavaScript before ES2019, many editors and viewers.
bool isLineOrParagraphSeparator(std::string_view rest) {
    return rest.starts_with("\xe2\x80\xa8") || rest.starts_with("\xe2\x80\xa9");
}

} // namespace

void appendTerminalSafe(std::string& out, std::string_view text) {
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        std::size_t length = 1;
        if (byte < 0x20 || byte == 0x7F) {
            appendHexEscape(out, byte);
        } else if (isC1InUtf8(text)) {
            // A C1 control shows as its code point, which is its second byte.
            length = 2;
            appendHexEscape(out, static_cast<unsigned char>(text[1]));
        } else if (isLineOrParagraphSeparator(text)) {
            length = 3;
            for (const char separatorByte : text.substr(0, length))
                appendHexEscape(out, static_cast<unsigned char>(separatorByte));
        } else {
            out += text.front();
        }
        text.remove_prefix(length);
    }
}

} // namespace text
