// SPDX-License-Identifier: MIT
#pragma once

#include "emubus/bus_fixture.h"

#include <string>
#include <vector>

/// The fixture's bus as a umockdev recording, laid out as `umockdev-record`
/// writes one: for each device its sysfs path, its node (only an openable
/// device has one), the udev properties and the sysfs attributes of a real USB
/// device, ID_VENDOR_ENC and ID_MODEL_ENC among them. A device string is
/// recorded as the kernel and hidapi would show it; one they cannot convert
/// is left out, as if the device had stalled.
std::string recordingOf(const std::vector<UsbDevice>& devices);
