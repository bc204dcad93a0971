#include "cmd/listing.h"

#include "cmd/terminal_text.h"
#include "devices/vid.h"

#include <cinttypes>

namespace cmd {

void runRoot(const cli::Context& context, std::span<const std::string_view>) {
    std::int64_t matches = 0;
    hidaccess::enumerateDevices(0, 0, [&](const hidaccess::DeviceRecord& record) {
        return printDevice(record, context.out, matches);
    });
    context.out.print("Found %" PRId64 " Glorious devices.\n", matches);
}

std::optional<hidaccess::Error> printDevice(const hidaccess::DeviceRecord& record, cli::Output& out,
                                            std::int64_t& matches) {
    if (record.VendorID == devices::VID) ++matches;
    out.print("%s: ID %04x:%04x %s %s\n", record.Path.c_str(), record.VendorID, record.ProductID,
              terminalSafe(record.MfrStr).c_str(), terminalSafe(record.ProductStr).c_str());
    out.write("Device Information:\n");
    out.print("\tPath         %s\n", record.Path.c_str());
    // "0x" and then four digits: printf's own "%#04x" would count the prefix
    // in the width and drop it for zero.
    out.print("\tVendorID     0x%04x\n", record.VendorID);
    out.print("\tProductID    0x%04x\n", record.ProductID);
    out.print("\tUsagePage    0x%04x\n", record.UsagePage);
    out.print("\tUsage        0x%04x\n", record.Usage);
    out.print("\tInterfaceNbr %d\n", record.InterfaceNbr);
    out.print("\tBusType      %s\n", hidaccess::busTypeName(record.BusType).c_str());
    out.write("\n");
    return std::nullopt;
}

} // namespace cmd
