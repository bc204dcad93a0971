// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cmd {

/// One line of the report, built piece by piece. printf would not do: the
/// report's hexadecimal fields are "0x" and four digits, which C's "%#04x" does
/// not print (it counts the "0x" in the width, and leaves it out for 0).
/// Its buffer is reused from line to line.
class ReportLine {
  public:
    /// Empties the line for the next one.
    ReportLine& start();
    ReportLine& text(std::string_view piece);
    /// Device-supplied text, with controls shown as "\xNN" (see text::appendTerminalSafe).
    ReportLine& deviceText(std::string_view piece);
    /// Four lowercase hexadecimal digits.
    ReportLine& hex4(std::uint16_t value);
    ReportLine& decimal(std::int64_t value);
    /// The line with its newline, valid until the next start().
    std::string_view end();

  private:
    std::string line_;
};

} // namespace cmd
