// SPDX-License-Identifier: MIT
#include "cmd/root.h"

#include "cli/execute.h"
#include "cmd/listing.h"

#include <cstring>

namespace cmd {

namespace {

constexpr cli::Command rootCmd{
    .name = "vornik",
    .shortDescription = "Vornik is a CLI app to manage ",
    .longDescription = "A fast and lightweight CLI tool to manage your Glorious peripherals.",
    .run = runRoot,
};

} // namespace

int Execute(std::span<const std::string_view> args, cli::Output& out, cli::Output& err) {
    if (const auto error = cli::execute(rootCmd, args, out, err)) {
        err.write((error->shownWithUsage ? "" : "Error: ") + error->message + "\n");
        return 1;
    }
    // A report that did not reach its reader must not pass for a complete one.
    if (out.error() != 0) {
        err.write(std::string("write error: ") + std::strerror(out.error()) + "\n");
        return 1;
    }
    return 0;
}

} // namespace cmd
