// SPDX-License-Identifier: MIT
#pragma once

#include "emubus/usb_strings.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

/// One device of a umockdev recording (`umockdev-record` writes them), as far
/// as the emulated bus needs it; the testbed itself loads the recording whole.
struct RecordedDevice {
    /// The P: line: "/devices/pci0000:00/0000:00:14.0/usb1/1-2".
    std::string sysfsPath;
    /// The N: line without the content a node may be recorded with.
    std::optional<std::string> node;
    /// E: lines, as they stand.
    std::map<std::string, std::string> properties;
    /// A: lines unescaped and H: lines decoded.
    std::map<std::string, Bytes> attributes;

    bool isUsbDevice() const;
};

/// Reads a recording; an empty one is a bus without devices, as umockdev has it.
/// Returns no devices and sets `error` for a text that is not one: an unknown
/// line, a device without a P: line, bad hex, or a usb_device without its
/// binary `descriptors`.
std::vector<RecordedDevice> parseRecording(const std::string& text, std::string& error);

/// The string descriptors a recorded usb_device answers with: language 0x0409 at
/// index 0; at the indices its own descriptor names, the recorded manufacturer
/// and product (ID_VENDOR_ENC and ID_MODEL_ENC, decoded, or else the sysfs
/// attributes) and serial. An index without recorded text is left out, so it
/// stalls.
StringTable recordedStrings(const RecordedDevice& device);
