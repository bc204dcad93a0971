// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// The interface class of a HID interface.
inline constexpr std::uint8_t HidClass = 0x03;

/// One USB device on the emulated bus, as a fixture line declares it.
struct UsbDevice {
    int bus = 1;
    /// The port chain from the root hub; empty for the root hub itself.
    std::vector<int> ports;
    int address = 1;
    std::uint16_t vendorID = 0;
    std::uint16_t productID = 0;
    std::uint16_t release = 0x0100;
    std::uint8_t deviceClass = 0;
    int configuration = 1;
    /// The class of each interface, numbered from 0.
    std::vector<std::uint8_t> interfaceClasses;
    /// UTF-16 code units, so that a fixture can hold unpaired surrogates too.
    std::optional<std::u16string> manufacturer;
    std::optional<std::u16string> product;
    std::optional<std::u16string> serial;
    /// The manufacturer's string descriptor byte for byte, length and type
    /// included, in place of one made from `manufacturer`.
    std::optional<std::vector<std::uint8_t>> manufacturerDescriptor;
    bool openable = true;
    /// The node is there, but opening it is refused (EACCES) to all but root.
    bool deniesUser = false;

    /// The sysfs name: "usb1" for a root hub, "1-2.4" below it.
    std::string sysname() const;
    /// The sysfs path, through every hub above: "/devices/usb1/1-2/1-2.4".
    std::string sysfsPath() const;
    /// The device node below /dev: "bus/usb/001/002".
    std::string node() const;
};

/// Reads a fixture: one device a line, `BUS-PORT[.PORT…] VID:PID [key=value…]`
/// (README.md gives every key).
/// The root hubs and the hubs on each port chain are added, ahead of the devices
/// below them. Returns no devices and sets `error` for a malformed fixture.
std::vector<UsbDevice> parseFixture(const std::string& text, std::string& error);
