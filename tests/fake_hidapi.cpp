// SPDX-License-Identifier: MIT
#include "tests/fake_hidapi.h"

#include <cstdlib>

namespace {

std::vector<hid_device_info> listed;
bool initialisationFails = false;
int enumerationCount = 0;
int releaseCount = 0;
unsigned short vendorAsked = 0xFFFF;
unsigned short productAsked = 0xFFFF;

} // namespace

namespace fakehid {

void install(std::vector<hid_device_info> entries) {
    listed = std::move(entries);
    initialisationFails = false;
    enumerationCount = 0;
    releaseCount = 0;
}

void failInitialisation() {
    initialisationFails = true;
}

int enumerations() {
    return enumerationCount;
}
int releases() {
    return releaseCount;
}
unsigned short lastVendorID() {
    return vendorAsked;
}
unsigned short lastProductID() {
    return productAsked;
}

} // namespace fakehid

extern "C" int hid_init(void) {
    return initialisationFails ? -1 : 0;
}

extern "C" hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
    ++enumerationCount;
    vendorAsked = vendor_id;
    productAsked = product_id;
    if (listed.empty() || initialisationFails)
        return nullptr;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        listed[i].next = i + 1 < listed.size() ? &listed[i + 1] : nullptr;
    }
    return listed.data();
}

extern "C" void hid_free_enumeration(hid_device_info* devs) {
    if (devs != listed.data())
        std::abort();
    ++releaseCount;
}
