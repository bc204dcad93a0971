// SPDX-License-Identifier: MIT
#pragma once

#include "cli/output.h"

#include <span>
#include <string_view>

namespace cmd {

/// Runs vornik on the arguments after the program name and returns the exit
/// status: 0 after the listing or the help text, 1 after a malformed command
/// line, a HID library that could not start, or when standard output could not
/// be written.
int Execute(std::span<const std::string_view> args, cli::Output& out, cli::Output& err);

} // namespace cmd
