// SPDX-License-Identifier: MIT
#include "hidaccess/enumerate.h"

#include "hidaccess/wide_text.h"

#include <cstring>
#include <hidapi.h>
#include <memory>

namespace hidaccess {

namespace {

struct EnumerationRelease {
    void operator()(hid_device_info* list) const { hid_free_enumeration(list); }
};
using Enumeration = std::unique_ptr<hid_device_info, EnumerationRelease>;

// hidapi is C, where its bus-type enum may hold any int: a newer library can
// hand out values this header does not know. In C++ a value past the enum's
// range may not even be loaded as one, so it is read as the int it is.
BusType busTypeOf(const hid_device_info& entry) {
    static_assert(sizeof entry.bus_type == sizeof(int));
    int value = 0;
    std::memcpy(&value, &entry.bus_type, sizeof value);
    return static_cast<BusType>(value);
}

DeviceRecord toRecord(const hid_device_info& entry) {
    return DeviceRecord{
        .Path = entry.path ? entry.path : "",
        .VendorID = entry.vendor_id,
        .ProductID = entry.product_id,
        .SerialNbr = toMultibyte(entry.serial_number),
        .ReleaseNbr = entry.release_number,
        .MfrStr = toMultibyte(entry.manufacturer_string),
        .ProductStr = toMultibyte(entry.product_string),
        .UsagePage = entry.usage_page,
        .Usage = entry.usage,
        .InterfaceNbr = entry.interface_number,
        .BusType = busTypeOf(entry),
    };
}

} // namespace

std::optional<Error> enumerateDevices(std::uint16_t vendorID, std::uint16_t productID,
                                      const Visitor& visit) {
    // hid_enumerate would start the library itself, but then reports a failed
    // start as an empty bus.
    if (hid_init() != 0)
        return Error{"cannot initialise the HID library (run with LIBUSB_DEBUG=3 to see why)"};
    const Enumeration list(hid_enumerate(vendorID, productID));
    for (const hid_device_info* entry = list.get(); entry != nullptr; entry = entry->next) {
        if (auto error = visit(toRecord(*entry)))
            return error;
    }
    return std::nullopt;
}

} // namespace hidaccess
