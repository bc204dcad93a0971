// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace cli {

/// A failure handed back to the caller, who decides how to report it.
struct Error {
    std::string message;
    /// Set once the error has been shown with the usage text, as a malformed
    /// command line is, so that the caller need only repeat the bare message.
    bool shownWithUsage = false;
};

} // namespace cli
