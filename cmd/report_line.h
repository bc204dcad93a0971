// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cmd {

/// One line of the report, built piece by piece so that it goes out in one
/// write, with the device's texts escaped on the way in; no piece is ever a
/// format. Its buffer is reused from line to line.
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
