// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace hidaccess {

/// The bus a HID interface is attached through, as the HID library numbers it.
/// Values past the named ones are kept as they are.
enum class BusType : int { Unknown = 0, USB = 1, Bluetooth = 2, I2C = 3, SPI = 4 };

/// "USB", "Bluetooth", …; "BusType(N)" for a value without a name.
std::string busTypeName(BusType type);

} // namespace hidaccess
