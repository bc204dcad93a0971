/* SPDX-License-Identifier: MIT */
/* The writing floor: hid_enumerate, then the report's bytes with the report's
 * writes, one a line the moment it is formed, and as little formatting as the
 * bytes allow. Device text is narrowed a unit to a byte, which gives the
 * report's bytes for ASCII text without controls, all that make_bus's buses
 * hold; what vornik does beyond that (conversion, escaping, a checked write)
 * is what the bench measures against this. */
#include <hidapi.h>
#include <stdlib.h>
#include <unistd.h>

/* Before main, the C++ runtime (GCC 12's libstdc++, 64-bit) takes 72,704
 * bytes from malloc for the exceptions it may have to throw when memory runs
 * out. Without it here, every block the library allocates would lie elsewhere
 * than in vornik, and libc's string functions, whose cost depends on where
 * their strings lie, would cost the floor some 2,400 instructions an
 * interface more than they cost vornik. */
enum { CxxRuntimePool = 72704 };
static void* volatile pool;

/* The longest line: a path of seven ports, two strings of at most 126 units. */
static char line[512];

static char* text(char* at, const char* piece) {
    while (*piece != '\0')
        *at++ = *piece++;
    return at;
}

static char* wide(char* at, const wchar_t* piece) {
    while (piece != NULL && *piece != L'\0')
        *at++ = (char)*piece++;
    return at;
}

static char* hex4(char* at, unsigned value) {
    for (int digit = 3; digit >= 0; --digit, value >>= 4)
        at[digit] = "0123456789abcdef"[value & 0xF];
    return at + 4;
}

static char* decimal(char* at, unsigned value) {
    char digits[12];
    char* first = digits + sizeof digits;
    do
        *--first = (char)('0' + value % 10);
    while ((value /= 10) != 0);
    while (first < digits + sizeof digits)
        *at++ = *first++;
    return at;
}

/* Ends the line at `end` and writes it, in one write. */
static int put(char* end) {
    *end++ = '\n';
    return write(STDOUT_FILENO, line, (size_t)(end - line)) == end - line;
}

static int fixed(const char* piece) {
    return put(text(line, piece));
}

int main(void) {
    static const char* const buses[] = {"Unknown", "USB", "Bluetooth", "I2C", "SPI"};
    pool = malloc(CxxRuntimePool);
    unsigned matches = 0;
    int written = 1;
    struct hid_device_info* list = hid_enumerate(0, 0);
    for (struct hid_device_info* at = list; at != NULL && written; at = at->next) {
        matches += at->vendor_id == 0x258A;
        char* end = hex4(text(text(line, at->path), ": ID "), at->vendor_id);
        end = wide(
            text(wide(text(hex4(text(end, ":"), at->product_id), " "), at->manufacturer_string),
                 " "),
            at->product_string);
        written = put(end) && fixed("Device Information:") &&
                  put(text(text(line, "\tPath         "), at->path)) &&
                  put(hex4(text(line, "\tVendorID     0x"), at->vendor_id)) &&
                  put(hex4(text(line, "\tProductID    0x"), at->product_id)) &&
                  put(hex4(text(line, "\tUsagePage    0x"), at->usage_page)) &&
                  put(hex4(text(line, "\tUsage        0x"), at->usage)) &&
                  put(decimal(text(line, "\tInterfaceNbr "), (unsigned)at->interface_number)) &&
                  put(text(text(line, "\tBusType      "),
                           at->bus_type <= HID_API_BUS_SPI ? buses[at->bus_type] : "?")) &&
                  fixed("");
    }
    hid_free_enumeration(list);
    return !(written && put(text(decimal(text(line, "Found "), matches), " Glorious devices.")));
}
