// SPDX-License-Identifier: MIT
#include "cli/quote.h"

#include "cli/utf8.h"

#include <cstdio>

namespace cli {

namespace {

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
    char escaped[12];
    std::snprintf(escaped, sizeof escaped, "%s%0*x", prefix, digits, value);
    out += escaped;
}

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
        appendHex(out, "\\x", byte, 2);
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
            appendHex(out, "\\x", lead, 2);
            text.remove_prefix(1);
            continue;
        }
        if (length == 1) {
            appendEscapedByte(out, lead, delimiter);
        } else if (lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) {
            // C1 controls are valid UTF-8, but a terminal may still act on them.
            appendHex(out, "\\u", static_cast<unsigned char>(text[1]), 4);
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

} // namespace cli
