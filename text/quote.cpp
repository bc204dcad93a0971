// SPDX-License-Identifier: MIT
#include "text/quote.h"

#include "text/hex.h"
#include "text/utf8.h"

namespace text {

namespace {

void appendEscapedByte(std::string& out, unsigned char byte, char delimiter) {
    switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    case '\\': out += "\\\\"; return;
    }
    if (byte == static_cast<unsigned char>(delimiter)) {
        out += '\\';
        out += delimiter;
    } else if (byte < 0x20 || byte == 0x7F) {
        appendHexEscape(out, byte);
    } else {
        out += static_cast<char>(byte);
    }
}

std::string quoteWith(std::string_view text, char delimiter) {
    std::string out(1, delimiter);
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text.front());
        const std::size_t length = lead < 0x80 ? 1 : utf8SequenceLength(text);
        if (length == 0) {
            appendHexEscape(out, lead);
            text.remove_prefix(1);
            continue;
        }
        if (length == 1) {
            appendEscapedByte(out, lead, delimiter);
        } else if (lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) {
            // C1 controls are valid UTF-8, but a terminal may still act on them.
            out += "\\u";
            appendHex(out, static_cast<unsigned char>(text[1]), 4);
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    out += delimiter;
    return out;
}

} // namespace

std::string quote(std::string_view text) {
    return quoteWith(text, '"');
}

std::string quoteCharacter(std::string_view character) {
    return quoteWith(character, '\'');
}

} // namespace text
