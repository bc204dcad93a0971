// SPDX-License-Identifier: MIT
#include "emubus/bus_fixture.h"

#include "emubus/usb_strings.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

constexpr std::uint8_t HubClass = 0x09;
constexpr std::uint8_t VendorClass = 0xFF;
// libusb refuses a configuration with more interfaces, and so leaves its
// device out (USB_MAXINTERFACES in libusb's libusbi.h); the kernel uses only
// the first 32 (drivers/usb/core/config.c).
constexpr std::size_t MaxInterfaces = 32;

struct FixtureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

unsigned long number(const std::string& text, int base, unsigned long max) {
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used, base);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || value > max)
        throw FixtureError("bad number: " + text);
    return value;
}

// A quoted fixture string: UTF-8 with \e \n \t \\ \" \xNN (a code point) and
// \uXXXX (one UTF-16 code unit, which may be an unpaired surrogate).
std::u16string parseString(const std::string& quoted) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
        throw FixtureError("a string goes in double quotes: " + quoted);
    }
    const std::string text = quoted.substr(1, quoted.size() - 2);
    std::u16string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '\\') {
            appendUtf16(out, decodeUtf8(text, at));
            continue;
        }
        if (++at == text.size())
            throw FixtureError("a string ends in a backslash");
        const char escape = text[at++];
        switch (escape) {
        case 'e': out += u'\x1b'; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'a': out += u'\a'; break;
        case '\\': out += u'\\'; break;
        case '"': out += u'"'; break;
        case 'x':
            out += static_cast<char16_t>(number(text.substr(at, 2), 16, 0xFF));
            at += 2;
            break;
        case 'u':
            out += static_cast<char16_t>(number(text.substr(at, 4), 16, 0xFFFF));
            at += 4;
            break;
        default: throw FixtureError(std::string("unknown escape \\") + escape);
        }
    }
    if (out.size() > MaxStringUnits)
        throw FixtureError("a string longer than a descriptor holds");
    return out;
}

std::vector<std::uint8_t> parseInterfaces(const std::string& list) {
    std::vector<std::uint8_t> classes;
    if (list.empty())
        return classes;
    std::stringstream words(list);
    for (std::string word; std::getline(words, word, ',');) {
        if (word == "hid") {
            classes.push_back(HidClass);
        } else if (word == "other") {
            classes.push_back(VendorClass);
        } else {
            throw FixtureError("an interface is hid or other: " + word);
        }
    }
    if (classes.size() > MaxInterfaces)
        throw FixtureError("more than 32 interfaces, which libusb refuses: " +
                           std::to_string(classes.size()));
    return classes;
}

// Splits a line into words; a quoted string, spaces and all, stays within its word.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '\\' && i + 1 < line.size()) {
            word += c;
            word += line[++i];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\t')) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (quoted)
        throw FixtureError("an unterminated string");
    if (!word.empty())
        words.push_back(word);
    return words;
}

void parseLocation(const std::string& location, UsbDevice& device) {
    const std::size_t dash = location.find('-');
    if (dash == std::string::npos)
        throw FixtureError("a location is BUS-PORT[.PORT…]: " + location);
    device.bus = static_cast<int>(number(location.substr(0, dash), 10, 127));
    // The kernel numbers buses from 1, and a device node's minor counts from there.
    if (device.bus == 0)
        throw FixtureError("buses are numbered from 1: " + location);
    std::stringstream ports(location.substr(dash + 1));
    for (std::string port; std::getline(ports, port, '.');) {
        device.ports.push_back(static_cast<int>(number(port, 10, 31)));
    }
    if (device.ports.empty() || device.ports.size() > 7)
        throw FixtureError("bad port chain");
}

void parseOption(const std::string& word, UsbDevice& device) {
    const std::size_t equals = word.find('=');
    const std::string key = word.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
    if (key == "closed" && equals == std::string::npos) {
        device.openable = false;
    } else if (key == "denied" && equals == std::string::npos) {
        device.deniesUser = true;
    } else if (key == "manufacturer") {
        device.manufacturer = parseString(value);
    } else if (key == "product") {
        device.product = parseString(value);
    } else if (key == "serial") {
        device.serial = parseString(value);
    } else if (key == "interfaces") {
        device.interfaceClasses = parseInterfaces(value);
    } else if (key == "config") {
        device.configuration = static_cast<int>(number(value, 10, 255));
    } else if (key == "release") {
        device.release = static_cast<std::uint16_t>(number(value, 16, 0xFFFF));
    } else if (key == "manufacturer-descriptor") {
        device.manufacturerDescriptor = bytesFromHex(value);
        if (!device.manufacturerDescriptor)
            throw FixtureError("not hex bytes: " + value);
    } else {
        throw FixtureError("unknown option: " + word);
    }
}

UsbDevice parseDevice(const std::vector<std::string>& words) {
    if (words.size() < 2)
        throw FixtureError("a device needs a location and VID:PID");
    UsbDevice device;
    device.interfaceClasses = {HidClass};
    parseLocation(words[0], device);
    const std::string& ids = words[1];
    const std::size_t colon = ids.find(':');
    if (colon == std::string::npos)
        throw FixtureError("IDs are VID:PID in hex: " + ids);
    device.vendorID = static_cast<std::uint16_t>(number(ids.substr(0, colon), 16, 0xFFFF));
    device.productID = static_cast<std::uint16_t>(number(ids.substr(colon + 1), 16, 0xFFFF));
    std::set<std::string> keys;
    for (std::size_t i = 2; i < words.size(); ++i) {
        if (!keys.insert(words[i].substr(0, words[i].find('='))).second)
            throw FixtureError("a key given twice: " + words[i]);
        parseOption(words[i], device);
    }
    return device;
}

UsbDevice hub(int bus, std::vector<int> ports) {
    UsbDevice device;
    device.bus = bus;
    device.ports = std::move(ports);
    device.vendorID = 0x1d6b;
    device.productID = device.ports.empty() ? 0x0002 : 0x0001;
    device.deviceClass = HubClass;
    device.interfaceClasses = {HubClass};
    return device;
}

// Adds the hubs between the root and `device`, then the device, numbering each
// on its bus in the order it is added.
void place(UsbDevice device, std::vector<UsbDevice>& devices, std::map<std::string, bool>& placed,
           std::map<int, int>& nextAddress) {
    for (std::size_t depth = 0; depth <= device.ports.size(); ++depth) {
        const bool last = depth == device.ports.size();
        UsbDevice step = last ? device
                              : hub(device.bus, std::vector<int>(device.ports.begin(),
                                                                 device.ports.begin() +
                                                                     static_cast<long>(depth)));
        if (placed[step.sysname()]) {
            if (last)
                throw FixtureError("two devices at " + step.sysname());
            continue;
        }
        placed[step.sysname()] = true;
        int& address = nextAddress[step.bus];
        step.address = ++address;
        if (step.address > 127)
            throw FixtureError("more than 127 devices on a bus");
        devices.push_back(std::move(step));
    }
}

// The sysfs name of the device `depth` ports down the chain from the root hub.
std::string chainName(int bus, const std::vector<int>& ports, std::size_t depth) {
    if (depth == 0)
        return "usb" + std::to_string(bus);
    std::string name = std::to_string(bus) + "-";
    for (std::size_t i = 0; i < depth; ++i) {
        if (i > 0)
            name += '.';
        name += std::to_string(ports[i]);
    }
    return name;
}

} // namespace

std::string UsbDevice::sysname() const {
    return chainName(bus, ports, ports.size());
}

std::string UsbDevice::sysfsPath() const {
    std::string path = "/devices";
    for (std::size_t depth = 0; depth <= ports.size(); ++depth) {
        path += '/';
        path += chainName(bus, ports, depth);
    }
    return path;
}

std::string UsbDevice::node() const {
    char name[32];
    std::snprintf(name, sizeof name, "bus/usb/%03d/%03d", bus, address);
    return name;
}

std::vector<UsbDevice> parseFixture(const std::string& text, std::string& error) {
    std::vector<UsbDevice> devices;
    std::map<std::string, bool> placed;
    std::map<int, int> nextAddress;
    std::stringstream lines(text);
    int lineNumber = 0;
    try {
        for (std::string line; std::getline(lines, line);) {
            ++lineNumber;
            if (line.ends_with('\r'))
                throw FixtureError(
                    "a line ends in a carriage return: lines end in a line feed alone");
            const std::vector<std::string> words = splitWords(line);
            if (words.empty() || words[0].starts_with("#"))
                continue;
            place(parseDevice(words), devices, placed, nextAddress);
        }
    } catch (const FixtureError& failure) {
        error = "line " + std::to_string(lineNumber) + ": " + failure.what();
        return {};
    }
    return devices;
}
