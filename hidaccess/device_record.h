// SPDX-License-Identifier: MIT
#pragma once

#include "hidaccess/bus_type.h"

#include <cstdint>
#include <string>

namespace hidaccess {

/// One HID interface from the library's enumeration, in the program's own types.
/// Texts are multibyte strings; a string the device does not offer is empty.
struct DeviceRecord {
    std::string Path;
    std::uint16_t VendorID = 0;
    std::uint16_t ProductID = 0;
    std::string SerialNbr;
    /// The device release number, binary-coded decimal.
    std::uint16_t ReleaseNbr = 0;
    std::string MfrStr;
    std::string ProductStr;
    std::uint16_t UsagePage = 0;
    std::uint16_t Usage = 0;
    int InterfaceNbr = 0;
    hidaccess::BusType BusType = hidaccess::BusType::Unknown;
};

} // namespace hidaccess
