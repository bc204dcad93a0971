// SPDX-License-Identifier: MIT
#include "hidaccess/bus_type.h"
#include "hidaccess/enumerate.h"
#include "tests/capture.h"
#include "tests/fake_hidapi.h"
#include "tests/test_name.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>

namespace {

hid_device_info device(const char* path, unsigned short vendor, unsigned short product,
                       const wchar_t* manufacturer, const wchar_t* name, int interface) {
    hid_device_info entry{};
    entry.path = const_cast<char*>(path);
    entry.vendor_id = vendor;
    entry.product_id = product;
    entry.manufacturer_string = const_cast<wchar_t*>(manufacturer);
    entry.product_string = const_cast<wchar_t*>(name);
    entry.interface_number = interface;
    entry.bus_type = HID_API_BUS_USB;
    return entry;
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n') + 1);
}

TEST(Listing, ReportsEveryEntryAndCountsTheGloriousOnes) {
    hid_device_info keyboard = device("1-2:1.0", 0x046d, 0xc31c, L"Logitech", L"USB Keyboard", 0);
    keyboard.usage_page = 1;
    keyboard.usage = 6;
    hid_device_info mouse = device("3-1.4.2:1.1", 0x258a, 0x0036, L"Glorious", L"Model O", 1);
    hid_device_info vendorPage = mouse;
    vendorPage.path = const_cast<char*>("3-1.4.2:1.2");
    vendorPage.interface_number = -1;
    vendorPage.usage_page = 0xff00;
    vendorPage.bus_type = static_cast<hid_bus_type>(7);
    fakehid::install({keyboard, mouse, vendorPage});

    const Captured run = runVornik({});

    EXPECT_EQ(run.out, "1-2:1.0: ID 046d:c31c Logitech USB Keyboard\n"
                       "Device Information:\n"
                       "\tPath         1-2:1.0\n"
                       "\tVendorID     0x046d\n"
                       "\tProductID    0xc31c\n"
                       "\tUsagePage    0x0001\n"
                       "\tUsage        0x0006\n"
                       "\tInterfaceNbr 0\n"
                       "\tBusType      USB\n"
                       "\n"
                       "3-1.4.2:1.1: ID 258a:0036 Glorious Model O\n"
                       "Device Information:\n"
                       "\tPath         3-1.4.2:1.1\n"
                       "\tVendorID     0x258a\n"
                       "\tProductID    0x0036\n"
                       "\tUsagePage    0x0000\n"
                       "\tUsage        0x0000\n"
                       "\tInterfaceNbr 1\n"
                       "\tBusType      USB\n"
                       "\n"
                       "3-1.4.2:1.2: ID 258a:0036 Glorious Model O\n"
                       "Device Information:\n"
                       "\tPath         3-1.4.2:1.2\n"
                       "\tVendorID     0x258a\n"
                       "\tProductID    0x0036\n"
                       "\tUsagePage    0xff00\n"
                       "\tUsage        0x0000\n"
                       "\tInterfaceNbr -1\n"
                       "\tBusType      BusType(7)\n"
                       "\n"
                       "Found 2 Glorious devices.\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(fakehid::lastVendorID(), 0);
    EXPECT_EQ(fakehid::lastProductID(), 0);
    EXPECT_EQ(fakehid::releases(), 1);
}

TEST(Listing, AnEmptyBusPrintsOnlyTheCount) {
    fakehid::install({});
    EXPECT_EQ(runVornik({}).out, "Found 0 Glorious devices.\n");
    EXPECT_EQ(fakehid::releases(), 0);
}

TEST(Listing, OneMatchKeepsThePlural) {
    fakehid::install({device("1-1:1.0", 0x258a, 0x0001, L"G", L"M", 0)});
    const std::string out = runVornik({}).out;
    EXPECT_TRUE(out.ends_with("\n\nFound 1 Glorious devices.\n")) << out;
}

TEST(Listing, ExtremeNumbersKeepTheirFormat) {
    hid_device_info entry = device(nullptr, 0xffff, 0, nullptr, nullptr, INT_MIN);
    entry.usage_page = 0xffff;
    entry.usage = 0x1;
    fakehid::install({entry});
    EXPECT_EQ(runVornik({}).out, ": ID ffff:0000  \n"
                                 "Device Information:\n"
                                 "\tPath         \n"
                                 "\tVendorID     0xffff\n"
                                 "\tProductID    0x0000\n"
                                 "\tUsagePage    0xffff\n"
                                 "\tUsage        0x0001\n"
                                 "\tInterfaceNbr -2147483648\n"
                                 "\tBusType      USB\n"
                                 "\n"
                                 "Found 0 Glorious devices.\n");
}

struct StringCase {
    const char* what;
    const wchar_t* manufacturer;
    const wchar_t* product;
    const char* summary;
};

// Signed or not (it is unsigned on Arm), past every Unicode scalar value.
const wchar_t AllBitsSet[] = {L'a', static_cast<wchar_t>(-1), L'\0'};

const StringCase StringCases[] = {
    {"absent strings leave both spaces", nullptr, nullptr, "1-1:1.0: ID 258a:0036  \n"},
    {"empty strings", L"", L"", "1-1:1.0: ID 258a:0036  \n"},
    {"ASCII", L"Glorious", L"Model D", "1-1:1.0: ID 258a:0036 Glorious Model D\n"},
    {"past ASCII in UTF-8", L"café", L"Keyboard™ 😀", "1-1:1.0: ID 258a:0036 café Keyboard™ 😀\n"},
    {"values that are not scalar values", L"a\xd800z", L"\x110000",
     "1-1:1.0: ID 258a:0036 a\xef\xbf\xbdz \xef\xbf\xbd\n"},
    {"a low surrogate, alone and after a high one as UTF-16 pairs them", L"\xdc00", L"\xd83d\xde00",
     "1-1:1.0: ID 258a:0036 \xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\n"},
    {"tag characters, which the C locale would drop", L"U\U000E0053", L"\U000E007F",
     "1-1:1.0: ID 258a:0036 U\xf3\xa0\x81\x93 \xf3\xa0\x81\xbf\n"},
    {"printf directives stay text", L"%s%n%x", L"%%d", "1-1:1.0: ID 258a:0036 %s%n%x %%d\n"},
    {"bidirectional controls pass through", L"M\u202eq\u2066", L"\u200fx\u061c",
     "1-1:1.0: ID 258a:0036 M\xe2\x80\xaeq\xe2\x81\xa6 \xe2\x80\x8fx\xd8\x9c\n"},
    {"controls are escaped", L"\x1b[2J\a", L"a\nb\tc\x7f\x9b\x85",
     "1-1:1.0: ID 258a:0036 \\x1b[2J\\x07 a\\x0ab\\x09c\\x7f\\x9b\\x85\n"},
    {"line and paragraph separators are escaped", L"a\u2028b", L"\u2029",
     "1-1:1.0: ID 258a:0036 a\\xe2\\x80\\xa8b \\xe2\\x80\\xa9\n"},
    {"the last ASCII character and the first past it", L"~\x7f", L"a\x80",
     "1-1:1.0: ID 258a:0036 ~\\x7f a\\x80\n"},
    {"a value with every bit set", AllBitsSet, L"", "1-1:1.0: ID 258a:0036 a\xef\xbf\xbd \n"},
};

void PrintTo(const StringCase& row, std::ostream* os) {
    *os << row.what;
}

class DeviceStrings : public testing::TestWithParam<StringCase> {};

TEST_P(DeviceStrings, PrintAsReadableSafeText) {
    const StringCase& row = GetParam();
    fakehid::install({device("1-1:1.0", 0x258a, 0x0036, row.manufacturer, row.product, 0)});
    EXPECT_EQ(firstLine(runVornik({}).out), row.summary);
}

INSTANTIATE_TEST_SUITE_P(Table, DeviceStrings, testing::ValuesIn(StringCases), NamedByWhat);

// hidapi's C code may set its bus-type enum to any int, also one past the range
// that the C++ view of that enum holds.
TEST(Listing, ABusTypeHidapiDoesNotNameIsPrintedAsItsNumber) {
    hid_device_info entry = device("1-1:1.0", 1, 1, L"", L"", 0);
    for (const int raw : {-1, 8, INT_MAX}) {
        std::memcpy(&entry.bus_type, &raw, sizeof raw);
        fakehid::install({entry});
        const std::string out = runVornik({}).out;
        EXPECT_NE(out.find("\tBusType      BusType(" + std::to_string(raw) + ")\n"),
                  std::string::npos)
            << out;
    }
}

// The names belong to hidapi's own numbers, whatever the values of our enum.
TEST(Listing, EachBusTypeHidapiNamesIsPrintedByItsName) {
    const std::pair<hid_bus_type, const char*> buses[] = {{HID_API_BUS_UNKNOWN, "Unknown"},
                                                          {HID_API_BUS_USB, "USB"},
                                                          {HID_API_BUS_BLUETOOTH, "Bluetooth"},
                                                          {HID_API_BUS_I2C, "I2C"},
                                                          {HID_API_BUS_SPI, "SPI"}};
    hid_device_info entry = device("1-1:1.0", 1, 1, L"", L"", 0);
    for (const auto& [bus, name] : buses) {
        entry.bus_type = bus;
        fakehid::install({entry});
        const std::string out = runVornik({}).out;
        EXPECT_NE(out.find(std::string("\tBusType      ") + name + "\n"), std::string::npos) << out;
    }
}

TEST(BusTypeName, NamesTheKnownBusesAndNumbersTheRest) {
    using hidaccess::BusType;
    EXPECT_EQ(busTypeName(BusType::Unknown), "Unknown");
    EXPECT_EQ(busTypeName(BusType::USB), "USB");
    EXPECT_EQ(busTypeName(BusType::Bluetooth), "Bluetooth");
    EXPECT_EQ(busTypeName(BusType::I2C), "I2C");
    EXPECT_EQ(busTypeName(BusType::SPI), "SPI");
    EXPECT_EQ(busTypeName(static_cast<BusType>(7)), "BusType(7)");
    EXPECT_EQ(busTypeName(static_cast<BusType>(-1)), "BusType(-1)");
}

TEST(EnumerateDevices, CarriesEveryFieldIntoTheRecord) {
    hid_device_info entry = device("2-1:1.3", 0x1234, 0x5678, L"M", L"P", 3);
    entry.serial_number = const_cast<wchar_t*>(L"SN-42");
    entry.release_number = 0x0102;
    entry.usage_page = 0x0c;
    entry.usage = 0x01;
    entry.bus_type = HID_API_BUS_BLUETOOTH;
    fakehid::install({entry});
    std::vector<hidaccess::DeviceRecord> seen;
    hidaccess::enumerateDevices(0x1234, 0x5678, [&](const hidaccess::DeviceRecord& record) {
        seen.push_back(record);
        return std::nullopt;
    });
    ASSERT_EQ(seen.size(), 1u);
    const hidaccess::DeviceRecord& record = seen[0];
    EXPECT_EQ(record.Path, "2-1:1.3");
    EXPECT_EQ(record.SerialNbr, "SN-42");
    EXPECT_EQ(record.ReleaseNbr, 0x0102);
    EXPECT_EQ(record.MfrStr, "M");
    EXPECT_EQ(record.ProductStr, "P");
    EXPECT_EQ(record.UsagePage, 0x0c);
    EXPECT_EQ(record.Usage, 0x01);
    EXPECT_EQ(record.InterfaceNbr, 3);
    EXPECT_EQ(record.BusType, hidaccess::BusType::Bluetooth);
    EXPECT_EQ(fakehid::lastVendorID(), 0x1234);
    EXPECT_EQ(fakehid::lastProductID(), 0x5678);
}

TEST(EnumerateDevices, ALibraryThatCannotStartIsAnErrorAndListsNothing) {
    fakehid::install({device("1-1:1.0", 0x258a, 1, L"G", L"M", 0)});
    fakehid::failInitialisation();
    int visits = 0;
    const auto error = hidaccess::enumerateDevices(0, 0, [&](const hidaccess::DeviceRecord&) {
        ++visits;
        return std::nullopt;
    });
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->message.find("LIBUSB_DEBUG"), std::string::npos) << error->message;
    EXPECT_EQ(visits, 0);
    EXPECT_EQ(fakehid::enumerations(), 0);
}

TEST(EnumerateDevices, AVisitorErrorStopsTheWalkAndStillReleasesTheList) {
    fakehid::install({device("1-1:1.0", 1, 1, L"", L"", 0), device("1-1:1.1", 2, 2, L"", L"", 1),
                      device("1-1:1.2", 3, 3, L"", L"", 2)});
    int visits = 0;
    const auto error = hidaccess::enumerateDevices(0, 0, [&](const hidaccess::DeviceRecord&) {
        ++visits;
        return visits == 2 ? std::optional(hidaccess::Error{"enough"}) : std::nullopt;
    });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, "enough");
    EXPECT_EQ(visits, 2);
    EXPECT_EQ(fakehid::releases(), 1);
}

} // namespace
