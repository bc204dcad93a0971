// SPDX-License-Identifier: MIT
#include "text/hex.h"

#include <cstdio>

namespace text {

void appendHex(std::string& out, unsigned value, int digits) {
    static constexpr char Digits[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += Digits[(value >> shift) & 0xF];
}

// An escape stands for a byte that is seldom there, so it can afford printf's
// formatting into a buffer of known size, where the report's fields cannot.
// That makes it the binary's call that _FORTIFY_SOURCE checks (__snprintf_chk),
// by which hardening-check tells a fortified build from one that is not.
void appendHexEscape(std::string& out, unsigned char byte) {
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
    out += escape;
}

} // namespace text
