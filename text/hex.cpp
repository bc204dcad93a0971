// SPDX-License-Identifier: MIT
#include "text/hex.h"

#include <cassert>

namespace text {

void appendHex(std::string& out, unsigned value, int digits) {
    static constexpr char Digits[] = "0123456789abcdef";
    // The digits go in with one append: a string checks its capacity on each
    // append, and every device's report holds five of these numbers.
    char buffer[2 * sizeof value];
    assert(digits >= 0 && digits <= static_cast<int>(sizeof buffer));
    for (int at = digits - 1; at >= 0; --at, value >>= 4)
        buffer[at] = Digits[value & 0xF];
    out.append(buffer, static_cast<std::size_t>(digits));
}

void appendHexEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    appendHex(out, byte, 2);
}

} // namespace text
