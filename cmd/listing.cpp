// SPDX-License-Identifier: MIT
#include "cmd/listing.h"

#include "cmd/report_line.h"
#include "devices/vid.h"

namespace cmd {

namespace {

// Each line goes out as one write the moment it is formed.
void writeBlock(const hidaccess::DeviceRecord& record, ReportLine& line, cli::Output& out) {
    out.write(line.start()
                  .text(record.Path)
                  .text(": ID ")
                  .hex4(record.VendorID)
                  .text(":")
                  .hex4(record.ProductID)
                  .text(" ")
                  .deviceText(record.MfrStr)
                  .text(" ")
                  .deviceText(record.ProductStr)
                  .end());
    out.write("Device Information:\n");
    out.write(line.start().text("\tPath         ").text(record.Path).end());
    out.write(line.start().text("\tVendorID     0x").hex4(record.VendorID).end());
    out.write(line.start().text("\tProductID    0x").hex4(record.ProductID).end());
    out.write(line.start().text("\tUsagePage    0x").hex4(record.UsagePage).end());
    out.write(line.start().text("\tUsage        0x").hex4(record.Usage).end());
    out.write(line.start().text("\tInterfaceNbr ").decimal(record.InterfaceNbr).end());
    out.write(
        line.start().text("\tBusType      ").text(hidaccess::busTypeName(record.BusType)).end());
    out.write("\n");
}

} // namespace

std::optional<cli::Error> runRoot(const cli::Context& context, std::span<const std::string_view>) {
    std::int64_t matches = 0;
    // printDevice never fails, so an error means that the library could not be
    // asked: no listing exists, and a count would claim one.
    if (auto error = hidaccess::enumerateDevices(0, 0, printDevice(context.out, matches)))
        return cli::Error{std::move(error->message)};
    ReportLine line;
    context.out.write(
        line.start().text("Found ").decimal(matches).text(" Glorious devices.").end());
    return std::nullopt;
}

hidaccess::Visitor printDevice(cli::Output& out, std::int64_t& matches) {
    // One line buffer for the whole walk, which grows to the longest line once
    // instead of for every device.
    return [&out, &matches, line = ReportLine()](const hidaccess::DeviceRecord& record) mutable {
        if (record.VendorID == devices::VID)
            ++matches;
        writeBlock(record, line, out);
        return std::optional<hidaccess::Error>();
    };
}

} // namespace cmd
