// SPDX-License-Identifier: MIT
#pragma once

#include <hidapi.h>
#include <vector>

/// A stand-in for the HID library, linked into the unit tests in place of hidapi.
/// hid_enumerate hands out the installed entries, linked in order.
namespace fakehid {

/// Entries the next hid_enumerate lists; their strings must outlive the call.
/// hid_init succeeds again.
void install(std::vector<hid_device_info> entries);

/// Makes hid_init fail from now until the next install, as libusb does when it
/// cannot start.
void failInitialisation();

/// How often hid_enumerate was called since the last install.
int enumerations();

/// How often hid_free_enumeration released the list since the last install.
int releases();

/// The vendor and product IDs of the last hid_enumerate call.
unsigned short lastVendorID();
unsigned short lastProductID();

} // namespace fakehid
