# SPDX-License-Identifier: MIT
"""The same report through cython-hidapi (Debian's python3-hid, on the same
libusb backend): what a user would script instead of vornik."""
import hid

GLORIOUS = 0x258A


def text(value):
    return value or ""


matches = 0
for device in hid.enumerate():
    if device["vendor_id"] == GLORIOUS:
        matches += 1
    path = device["path"].decode(errors="replace")
    print(f"{path}: ID {device['vendor_id']:04x}:{device['product_id']:04x} "
          f"{text(device['manufacturer_string'])} {text(device['product_string'])}")
    print("Device Information:")
    print(f"\tPath         {path}")
    print(f"\tVendorID     0x{device['vendor_id']:04x}")
    print(f"\tProductID    0x{device['product_id']:04x}")
    print(f"\tUsagePage    0x{device['usage_page']:04x}")
    print(f"\tUsage        0x{device['usage']:04x}")
    print(f"\tInterfaceNbr {device['interface_number']}")
    # This release reports no bus type; its libusb backend lists USB devices only.
    print("\tBusType      USB")
    print()
print(f"Found {matches} Glorious devices.")
