// SPDX-License-Identifier: MIT
#pragma once

#include "cli/command.h"

#include <string>

namespace cli {

/// The usage text: the usage line and the flag table, ending in one newline.
std::string usageText(const Command& command);

/// The help text: the description, an empty line, then the usage text.
std::string helpText(const Command& command);

} // namespace cli
