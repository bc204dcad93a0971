// SPDX-License-Identifier: MIT
#include "hidaccess/enumerate.h"

#include "hidaccess/wide_text.h"

#include <hidapi.h>
#include <memory>

namespace hidaccess {

namespace {

struct EnumerationRelease {
    void operator()(hid_device_info* list) const { hid_free_enumeration(list); }
};
using Enumeration = std::unique_ptr<hid_device_info, EnumerationRelease>;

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
        .BusType = static_cast<BusType>(entry.bus_type),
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
