// SPDX-License-Identifier: MIT
#pragma once

#include "hidaccess/device_record.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace hidaccess {

/// Why the HID library could not be asked, or why a visitor stopped the walk.
struct Error {
    std::string message;
};

/// Called once for each HID interface; an error stops the walk.
using Visitor = std::function<std::optional<Error>(const DeviceRecord& record)>;

/// Visits every HID interface the HID library lists for `vendorID` and `productID`
/// (0 matches any), in the library's order. Returns the visitor's error, if any.
/// A library that cannot start visits nothing and is an error; no interface at
/// all visits nothing and is not.
std::optional<Error> enumerateDevices(std::uint16_t vendorID, std::uint16_t productID,
                                      const Visitor& visit);

} // namespace hidaccess
