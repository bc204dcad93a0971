// SPDX-License-Identifier: MIT
// Feeds arbitrary HID library entries, as a device could make them, to the
// listing. The report must be safe on a terminal, whatever the model says, and
// must be the model's, which is written out here value by value.
//
// The input is a run of entries, each:
//   1 byte   which texts are present: bit 0 path, 1 manufacturer, 2 product, 3 serial
//   2 bytes  each of vendor, product, release, usage page, usage (little-endian)
//   4 bytes  each of interface number, bus type (little-endian, signed)
//   path     1 length byte, then that many bytes, each mapped onto "0123456789-.:"
//   texts    for manufacturer, product and serial, where present: 1 length byte,
//            then that many 4-byte wchar_t values, any value at all
// An entry cut short by the end of the input is dropped.

#include "tests/capture.h"
#include "tests/fake_hidapi.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t MaxEntries = 64;

class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool has(std::size_t count) const { return size_ - at_ >= count; }

    std::uint32_t little(std::size_t bytes) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            value |= static_cast<std::uint32_t>(data_[at_++]) << (8 * i);
        return value;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

/// One decoded entry; the texts outlive the hid_device_info that points into them.
struct Entry {
    hid_device_info info{};
    /// The bus type as a C library may set it: any int, also past hid_bus_type's range.
    int busType = 0;
    std::optional<std::string> path;
    std::optional<std::wstring> manufacturer;
    std::optional<std::wstring> product;
    std::optional<std::wstring> serial;
};

std::optional<std::string> readPath(Reader& in) {
    static constexpr char Alphabet[] = "0123456789-.:";
    if (!in.has(1))
        return std::nullopt;
    const std::size_t length = in.little(1);
    if (!in.has(length))
        return std::nullopt;
    std::string path;
    for (std::size_t i = 0; i < length; ++i)
        path += Alphabet[in.little(1) % (sizeof Alphabet - 1)];
    return path;
}

std::optional<std::wstring> readText(Reader& in) {
    if (!in.has(1))
        return std::nullopt;
    const std::size_t length = in.little(1);
    if (!in.has(length * 4))
        return std::nullopt;
    std::wstring text;
    for (std::size_t i = 0; i < length; ++i)
        text += static_cast<wchar_t>(in.little(4));
    return text;
}

// Reads one entry's texts where its flags say they are present; false when the
// input ends first.
bool readTexts(Reader& in, unsigned flags, Entry& entry) {
    if (flags & 1) {
        if (!(entry.path = readPath(in)))
            return false;
    }
    std::optional<std::wstring>* texts[] = {&entry.manufacturer, &entry.product, &entry.serial};
    for (unsigned bit = 0; bit < 3; ++bit) {
        if (flags & (2u << bit)) {
            if (!(*texts[bit] = readText(in)))
                return false;
        }
    }
    return true;
}

std::optional<Entry> readEntry(Reader& in) {
    if (!in.has(1 + 5 * 2 + 2 * 4))
        return std::nullopt;
    Entry entry;
    const unsigned flags = in.little(1);
    hid_device_info& info = entry.info;
    info.vendor_id = static_cast<unsigned short>(in.little(2));
    info.product_id = static_cast<unsigned short>(in.little(2));
    info.release_number = static_cast<unsigned short>(in.little(2));
    info.usage_page = static_cast<unsigned short>(in.little(2));
    info.usage = static_cast<unsigned short>(in.little(2));
    info.interface_number = static_cast<int>(in.little(4));
    entry.busType = static_cast<int>(in.little(4));
    std::memcpy(&info.bus_type, &entry.busType, sizeof entry.busType);
    if (!readTexts(in, flags, entry))
        return std::nullopt;
    return entry;
}

// A deque, so that the texts stay where the entries' pointers say.
std::deque<Entry> decode(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    std::deque<Entry> entries;
    while (entries.size() < MaxEntries) {
        std::optional<Entry> entry = readEntry(in);
        if (!entry)
            break;
        entries.push_back(std::move(*entry));
    }
    for (Entry& entry : entries) {
        entry.info.path = entry.path ? entry.path->data() : nullptr;
        entry.info.manufacturer_string = entry.manufacturer ? entry.manufacturer->data() : nullptr;
        entry.info.product_string = entry.product ? entry.product->data() : nullptr;
        entry.info.serial_number = entry.serial ? entry.serial->data() : nullptr;
    }
    return entries;
}

// The model of the report, built with nothing from the program.

std::string hex4(unsigned value) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4)
        text += Digits[(value >> shift) & 0xF];
    return text;
}

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void appendEscape(std::string& out, std::uint32_t byte) {
    static constexpr char Digits[] = "0123456789abcdef";
    out += "\\x";
    out += Digits[byte >> 4];
    out += Digits[byte & 0xF];
}

// A control becomes "\xNN", a line or paragraph separator its UTF-8 bytes in
// that form, a value that is not a Unicode scalar value U+FFFD, anything else
// its UTF-8 encoding; the text ends at its first null.
std::string modelText(const wchar_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        const auto value = static_cast<std::int64_t>(*text);
        if ((value >= 0 && value < 0x20) || (value >= 0x7F && value <= 0x9F)) {
            appendEscape(out, static_cast<std::uint32_t>(value));
        } else if (value == 0x2028 || value == 0x2029) {
            for (const std::uint32_t byte : {0xE2u, 0x80u, 0xA8u + (value == 0x2029)})
                appendEscape(out, byte);
        } else if (value < 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            out += "\xEF\xBF\xBD";
        } else {
            appendUtf8(out, static_cast<std::uint32_t>(value));
        }
    }
    return out;
}

std::string modelBusType(int type) {
    static const char* const Names[] = {"Unknown", "USB", "Bluetooth", "I2C", "SPI"};
    if (type >= 0 && type <= 4)
        return Names[type];
    return "BusType(" + std::to_string(type) + ")";
}

std::string modelBlock(const Entry& entry) {
    const hid_device_info& info = entry.info;
    const std::string path = info.path ? info.path : "";
    std::string block = path + ": ID " + hex4(info.vendor_id) + ":" + hex4(info.product_id);
    block += " " + modelText(info.manufacturer_string) + " " + modelText(info.product_string);
    block += "\nDevice Information:\n";
    block += "\tPath         " + path + "\n";
    block += "\tVendorID     0x" + hex4(info.vendor_id) + "\n";
    block += "\tProductID    0x" + hex4(info.product_id) + "\n";
    block += "\tUsagePage    0x" + hex4(info.usage_page) + "\n";
    block += "\tUsage        0x" + hex4(info.usage) + "\n";
    block += "\tInterfaceNbr " + std::to_string(info.interface_number) + "\n";
    block += "\tBusType      " + modelBusType(entry.busType) + "\n\n";
    return block;
}

// Stops the fuzzer on a breach, saying which rule broke and how.
void require(bool holds, const char* rule, const std::string& detail = "") {
    if (holds)
        return;
    std::fprintf(stderr, "breach: %s\n%s\n", rule, detail.c_str());
    std::abort();
}

// Valid UTF-8 without C0, DEL or C1 controls, or a line or paragraph separator.
bool isTerminalSafeUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xC2 ? 0
                                   : lead < 0xE0 ? 2
                                   : lead < 0xF0 ? 3
                                   : lead < 0xF5 ? 4
                                                 : 0;
        if (length == 0 || i + length > text.size() || lead < 0x20 || lead == 0x7F)
            return false;
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            (code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029)
            return false;
        i += length;
    }
    return true;
}

// A block is its summary line, "Device Information:", seven fields and an empty line.
constexpr std::size_t LinesPerBlock = 10;

// What vornik printed, whatever a device sent: a block of lines for each entry
// and the count, each line terminal-safe after the one tab a field starts with.
// A device's newline or tab that got through would show here.
void requireTerminalSafe(const std::string& report, std::size_t entries) {
    std::size_t lines = 0;
    for (std::size_t start = 0; start < report.size(); ++lines) {
        const std::size_t end = report.find('\n', start);
        require(end != std::string::npos, "the report ends in a newline", report.substr(start));
        std::string_view line(report.data() + start, end - start);
        if (line.starts_with('\t'))
            line.remove_prefix(1);
        require(isTerminalSafeUtf8(line), "every line printed is terminal-safe UTF-8",
                std::string(line));
        start = end + 1;
    }
    require(lines == entries * LinesPerBlock + 1, "a block of lines for each entry, then the count",
            std::to_string(lines) + " lines for " + std::to_string(entries) + " entries");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::deque<Entry> entries = decode(data, size);
    std::vector<hid_device_info> listed;
    std::string expected;
    long matches = 0;
    for (const Entry& entry : entries) {
        listed.push_back(entry.info);
        expected += modelBlock(entry);
        matches += entry.info.vendor_id == 0x258A;
    }
    expected += "Found " + std::to_string(matches) + " Glorious devices.\n";
    fakehid::install(std::move(listed));

    const Captured run = runVornik({});
    require(run.status == 0, "exit status 0", std::to_string(run.status));
    require(run.err.empty(), "standard error is empty", run.err);
    requireTerminalSafe(run.out, entries.size());
    require(run.out == expected, "the report is the model's",
            "model:\n" + expected + "report:\n" + run.out);
    return 0;
}
