// SPDX-License-Identifier: MIT
// Starts the HID library and nothing else: status 0 when it starts, 1 when it
// cannot. It tells the library-start case whether the library itself fails
// in the conditions that case sets up.
#include <hidapi.h>

int main() {
    if (hid_init() != 0)
        return 1;
    hid_exit();
    return 0;
}
