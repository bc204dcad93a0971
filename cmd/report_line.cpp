// SPDX-License-Identifier: MIT
#include "cmd/report_line.h"

#include "text/hex.h"
#include "text/terminal_safe.h"

#include <charconv>

namespace cmd {

ReportLine& ReportLine::start() {
    line_.clear();
    return *this;
}

ReportLine& ReportLine::text(std::string_view piece) {
    line_ += piece;
    return *this;
}

ReportLine& ReportLine::deviceText(std::string_view piece) {
    text::appendTerminalSafe(line_, piece);
    return *this;
}

ReportLine& ReportLine::hex4(std::uint16_t value) {
    text::appendHex(line_, value, 4);
    return *this;
}

ReportLine& ReportLine::decimal(std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    line_.append(digits, result.ptr);
    return *this;
}

std::string_view ReportLine::end() {
    line_ += '\n';
    return line_;
}

} // namespace cmd
