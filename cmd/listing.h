// SPDX-License-Identifier: MIT
#pragma once

#include "cli/command.h"
#include "cli/output.h"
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

/// Makes the listing's visitor; printDevice itself prints nothing. The visitor
/// it returns, which enumerateDevices calls once for each record, writes that
/// record's block to `out` and counts the Glorious entries in `matches`. It
/// never stops the walk.
hidaccess::Visitor printDevice(cli::Output& out, std::int64_t& matches);

} // namespace cmd
