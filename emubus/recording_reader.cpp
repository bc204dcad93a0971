// SPDX-License-Identifier: MIT
#include "emubus/recording_reader.h"

#include <glib.h>
#include <sstream>
#include <stdexcept>

namespace {

constexpr std::size_t DeviceDescriptorSize = 18;
constexpr std::size_t ManufacturerIndexAt = 14;
constexpr std::size_t ProductIndexAt = 15;
constexpr std::size_t SerialIndexAt = 16;

struct RecordingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A: values are C-escaped, as umockdev writes and reads them.
Bytes unescaped(const std::string& value) {
    gchar* text = g_strcompress(value.c_str());
    const std::string result = text;
    g_free(text);
    return Bytes(result.begin(), result.end());
}

std::pair<std::string, std::string> nameAndValue(const std::string& line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0)
        throw RecordingError("expected NAME=VALUE");
    return {line.substr(0, equals), line.substr(equals + 1)};
}

void addLine(char kind, const std::string& rest, std::vector<RecordedDevice>& devices) {
    if (kind == 'P') {
        if (rest.empty() || rest[0] != '/')
            throw RecordingError("a P: line names a sysfs path");
        devices.emplace_back().sysfsPath = rest;
        return;
    }
    if (devices.empty())
        throw RecordingError("a device starts with its P: line");
    RecordedDevice& device = devices.back();
    switch (kind) {
    case 'N': device.node = rest.substr(0, rest.find('=')); break;
    case 'E': device.properties.insert(nameAndValue(rest)); break;
    case 'A': {
        const auto [name, value] = nameAndValue(rest);
        device.attributes[name] = unescaped(value);
        break;
    }
    case 'H': {
        const auto [name, value] = nameAndValue(rest);
        std::optional<Bytes> bytes = bytesFromHex(value);
        if (!bytes)
            throw RecordingError("not hex bytes");
        device.attributes[name] = std::move(*bytes);
        break;
    }
    case 'S':
    case 'L': break;
    default: throw RecordingError(std::string("not a recording line (") + kind + ":)");
    }
}

void checkUsbDevice(const RecordedDevice& device) {
    const auto found = device.attributes.find("descriptors");
    if (found == device.attributes.end())
        throw RecordingError(device.sysfsPath + ": a usb_device without descriptors");
    const Bytes& bytes = found->second;
    if (bytes.size() < DeviceDescriptorSize || bytes[0] != DeviceDescriptorSize || bytes[1] != 1)
        throw RecordingError(device.sysfsPath + ": descriptors do not start with a device's");
}

std::optional<std::string> attributeText(const RecordedDevice& device, const std::string& name) {
    const auto found = device.attributes.find(name);
    if (found == device.attributes.end())
        return std::nullopt;
    std::string text(found->second.begin(), found->second.end());
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// udev's \xNN escapes decoded; everything else stands as it is.
std::string udevDecoded(const std::string& encoded) {
    std::string text;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const std::optional<Bytes> escaped = encoded.compare(i, 2, "\\x") == 0
                                                 ? bytesFromHex(encoded.substr(i + 2, 2))
                                                 : std::nullopt;
        if (escaped && escaped->size() == 1) {
            text += static_cast<char>(escaped->front());
            i += 3;
        } else {
            text += encoded[i];
        }
    }
    return text;
}

// The text udev recorded for a device string. ID_*_ENC keeps the device's exact
// text, but where the kernel has no such attribute, udev fills in the device's
// ID, which is no string of the device's.
std::optional<std::string> recordedText(const RecordedDevice& device, const char* encodedName,
                                        const char* attributeName, const std::string& id) {
    const std::optional<std::string> attribute = attributeText(device, attributeName);
    const auto encoded = device.properties.find(encodedName);
    if (encoded != device.properties.end()) {
        const std::string text = udevDecoded(encoded->second);
        if (attribute || text != id)
            return text;
    }
    return attribute;
}

void addString(StringTable& table, std::uint8_t index, const std::optional<std::string>& text) {
    if (index == 0 || !text || table.contains(index))
        return;
    std::u16string units = toUtf16(*text);
    if (units.size() > MaxStringUnits)
        units.resize(MaxStringUnits);
    table[index] = stringDescriptor(units);
}

} // namespace

bool RecordedDevice::isUsbDevice() const {
    const auto found = properties.find("DEVTYPE");
    return found != properties.end() && found->second == "usb_device";
}

std::vector<RecordedDevice> parseRecording(const std::string& text, std::string& error) {
    std::vector<RecordedDevice> devices;
    std::istringstream lines(text);
    int lineNumber = 0;
    try {
        for (std::string line; std::getline(lines, line);) {
            ++lineNumber;
            if (line.ends_with('\r'))
                throw RecordingError(
                    "a line ends in a carriage return: lines end in a line feed alone");
            if (line.empty())
                continue;
            if (line.size() < 3 || line[1] != ':' || line[2] != ' ')
                throw RecordingError("not a recording line");
            addLine(line[0], line.substr(3), devices);
        }
        lineNumber = 0;
        for (const RecordedDevice& device : devices) {
            if (device.isUsbDevice())
                checkUsbDevice(device);
        }
    } catch (const RecordingError& failure) {
        error =
            (lineNumber > 0 ? "line " + std::to_string(lineNumber) + ": " : "") + failure.what();
        return {};
    }
    return devices;
}

StringTable recordedStrings(const RecordedDevice& device) {
    const Bytes& descriptor = device.attributes.at("descriptors");
    const std::string vendorID = lowercaseHex(descriptor[8] | descriptor[9] << 8, 4);
    const std::string productID = lowercaseHex(descriptor[10] | descriptor[11] << 8, 4);
    StringTable table{{0, languageDescriptor()}};
    addString(table, descriptor[ManufacturerIndexAt],
              recordedText(device, "ID_VENDOR_ENC", "manufacturer", vendorID));
    addString(table, descriptor[ProductIndexAt],
              recordedText(device, "ID_MODEL_ENC", "product", productID));
    addString(table, descriptor[SerialIndexAt], attributeText(device, "serial"));
    return table;
}
