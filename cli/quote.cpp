#include "cli/quote.h"

#include <cstdio>

namespace cli {

namespace {

constexpr bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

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

std::size_t utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    unsigned codePoint = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!isContinuation(byte)) return 0;
        codePoint = (codePoint << 6) | (byte & 0x3Fu);
    }
    const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (overlong || surrogate || codePoint > 0x10FFFF) return 0;
    return length;
}

std::string quote(std::string_view text) { return quoteWith(text, '"'); }

std::string quoteCharacter(std::string_view character) { return quoteWith(character, '\''); }

} // namespace cli
