// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace devices {

/// The USB vendor ID under which Glorious peripherals enumerate.
inline constexpr std::uint16_t VID = 0x258A;

} // namespace devices
