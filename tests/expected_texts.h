// SPDX-License-Identifier: MIT
#pragma once

#include <string>

/// The contract's fixed texts, written out independently of the code that prints them.
namespace expected {

inline const std::string Usage = "Usage:\n"
                                 "  vornik [flags]\n"
                                 "\n"
                                 "Flags:\n"
                                 "  -h, --help   help for vornik\n";
inline const std::string Help =
    "A fast and lightweight CLI tool to manage your Glorious peripherals.\n\n" + Usage;
/// The whole report on a bus without HID interfaces.
inline const std::string EmptyListing = "Found 0 Glorious devices.\n";

/// Standard error after a malformed command line with `message`.
inline std::string failure(const std::string& message) {
    return "Error: " + message + "\n" + Usage + "\n" + message + "\n";
}

} // namespace expected
