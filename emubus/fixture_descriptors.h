// SPDX-License-Identifier: MIT
#pragma once

#include "emubus/bus_fixture.h"
#include "emubus/usb_strings.h"

/// The string indices a fixture device's descriptor names.
inline constexpr std::uint8_t ManufacturerIndex = 1;
inline constexpr std::uint8_t ProductIndex = 2;
inline constexpr std::uint8_t SerialIndex = 3;

/// The device descriptor followed by the configuration descriptor with its
/// interfaces, as sysfs's `descriptors` attribute holds them.
Bytes descriptors(const UsbDevice& device);

/// The string descriptors `device` answers with, byte for byte as the fixture
/// declares them.
StringTable fixtureStrings(const UsbDevice& device);
