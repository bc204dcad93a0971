// SPDX-License-Identifier: MIT
#pragma once

#include "cli/command.h"
#include "cli/error.h"

#include <optional>
#include <span>
#include <string_view>

namespace cli {

/// Runs `command` on the arguments after the program name. Help goes to `out`;
/// a malformed command line is reported on `err` with the usage text and also
/// returned, and the run action is not called. The run action's own error is
/// returned unreported.
std::optional<Error> execute(const Command& command, std::span<const std::string_view> args,
                             Output& out, Output& err);

} // namespace cli
