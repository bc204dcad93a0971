// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace cli {

/// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 if
/// it does not start with one (overlong forms and surrogates are not well formed).
std::size_t utf8SequenceLength(std::string_view text);

} // namespace cli
