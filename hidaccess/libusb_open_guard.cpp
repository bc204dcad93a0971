// SPDX-License-Identifier: MIT
// hidapi before 0.14.0 keeps its libusb device handle after closing it. When
// libusb_open then fails for the next device, hid_enumerate reads that device's
// strings through the handle it has already closed: a use after free, on any
// desktop where a user may open some HID devices and not others.
//
// libusb_open leaves its output alone when it fails. This definition, which the
// dynamic linker binds hidapi's call to ahead of libusb's own, clears it. The
// build links it only against hidapi releases that need it.
//
// It can go when no supported release ships hidapi older than 0.14.0 (Debian 12
// ships 0.13.1), together with its block in CMakeLists.txt and the tests of its
// export.
#include <dlfcn.h>
#include <libusb.h>

extern "C" int libusb_open(libusb_device* device, libusb_device_handle** handle) {
    using Open = int (*)(libusb_device*, libusb_device_handle**);
    static const auto libusbOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "libusb_open"));
    const int result = libusbOpen ? libusbOpen(device, handle) : LIBUSB_ERROR_NOT_SUPPORTED;
    if (result != LIBUSB_SUCCESS)
        *handle = nullptr;
    return result;
}
