// SPDX-License-Identifier: MIT
#pragma once

#include "cli/error.h"
#include "cli/output.h"

#include <optional>
#include <span>
#include <string_view>

namespace cli {

struct Command;

/// The command being executed, with the streams it writes to.
struct Context {
    const Command& command;
    Output& out;
    Output& err;
};

/// A command's action, given the positional arguments left after flag parsing.
/// An error it returns is handed on to the caller of execute().
using RunAction = std::optional<Error> (*)(const Context& context,
                                           std::span<const std::string_view> args);

/// A command without subcommands. Besides the automatic -h/--help flag it has no flags,
/// and it takes any number of positional arguments.
struct Command {
    /// The first word of the usage line, also named in the help flag's text.
    std::string_view name;
    /// A one-line summary; the help text shows the long description instead when it is set.
    std::string_view shortDescription;
    std::string_view longDescription;
    RunAction run = nullptr;
};

} // namespace cli
