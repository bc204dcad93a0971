// SPDX-License-Identifier: MIT
#include "hidaccess/bus_type.h"

namespace hidaccess {

std::string busTypeName(BusType type) {
    switch (type) {
    case BusType::Unknown: return "Unknown";
    case BusType::USB: return "USB";
    case BusType::Bluetooth: return "Bluetooth";
    case BusType::I2C: return "I2C";
    case BusType::SPI: return "SPI";
    }
    return "BusType(" + std::to_string(static_cast<int>(type)) + ")";
}

} // namespace hidaccess
