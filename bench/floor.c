/* SPDX-License-Identifier: MIT */
/* The floor: the one library call vornik exists to make, and nothing else. */
#include <hidapi.h>

int main(void) {
    hid_free_enumeration(hid_enumerate(0, 0));
    return 0;
}
