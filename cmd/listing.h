// SPDX-License-Identifier: MIT
#pragma once

#include "cli/command.h"
#include "cli/output.h"
#include "hidaccess/device_record.h"
#include "hidaccess/enumerate.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace cmd {

/// The root command's action: one block per HID interface, then the count of
/// Glorious entries. The arguments are ignored. When the HID library cannot
/// start, nothing is written and its error is returned.
std::optional<cli::Error> runRoot(const cli::Context& context,
                                  std::span<const std::string_view> args);

/// Writes `record`'s block to `out`, counting it in `matches` if it is a Glorious entry.
/// It cannot fail: it returns an error only to have the shape of an enumeration
/// visitor (hidaccess::Visitor), and the error is always empty.
std::optional<hidaccess::Error> printDevice(const hidaccess::DeviceRecord& record, cli::Output& out,
                                            std::int64_t& matches);

} // namespace cmd
