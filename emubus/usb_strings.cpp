// SPDX-License-Identifier: MIT
#include "emubus/usb_strings.h"

#include <glib.h>

namespace {

constexpr std::uint8_t StringDescriptorType = 0x03;

} // namespace

Bytes languageDescriptor() {
    return Bytes{4, StringDescriptorType, 0x09, 0x04};
}

Bytes stringDescriptor(const std::u16string& text) {
    Bytes out{0, StringDescriptorType};
    for (const char16_t unit : text) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    out[0] = static_cast<std::uint8_t>(out.size());
    return out;
}

char32_t decodeUtf8(const std::string& text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80)
        return lead;
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t value = lead & (0x3F >> extra);
    for (int i = 0; i < extra && at < text.size(); ++i) {
        value = (value << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return value;
}

void appendUtf16(std::u16string& out, char32_t value) {
    if (value < 0x10000) {
        out += static_cast<char16_t>(value);
    } else {
        value -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (value >> 10));
        out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    }
}

std::u16string toUtf16(const std::string& text) {
    std::u16string out;
    for (std::size_t at = 0; at < text.size();)
        appendUtf16(out, decodeUtf8(text, at));
    return out;
}

std::optional<std::string> toUtf8(const std::u16string& units) {
    static_assert(sizeof(gunichar2) == sizeof(char16_t));
    gchar* text = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(units.data()),
                                  static_cast<glong>(units.size()), nullptr, nullptr, nullptr);
    if (text == nullptr)
        return std::nullopt;
    std::string result = text;
    g_free(text);
    return result;
}
