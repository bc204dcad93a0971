// SPDX-License-Identifier: MIT
#include "text/hex.h"

namespace text {

void appendHex(std::string& out, unsigned value, int digits) {
    static constexpr char Digits[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += Digits[(value >> shift) & 0xF];
}

void appendHexEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    appendHex(out, byte, 2);
}

} // namespace text
