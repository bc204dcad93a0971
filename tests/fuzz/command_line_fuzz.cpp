// SPDX-License-Identifier: MIT
// Feeds arbitrary argument vectors (NUL-separated words) to vornik's command-line
// entry, over a HID library with no devices, and checks what it may print.

#include "tests/capture.h"
#include "tests/expected_texts.h"
#include "tests/fake_hidapi.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> splitArguments(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[i]);
        }
    }
    if (size == 0)
        args.clear();
    return args;
}

// "Error: M\n", the usage, an empty line, then "M\n" again, for one message M.
bool isDoubleReport(const std::string& err) {
    const std::size_t fixed = expected::failure("").size();
    if (err.size() < fixed || (err.size() - fixed) % 2 != 0)
        return false;
    const std::size_t prefix = std::string("Error: ").size();
    const std::string message = err.substr(prefix, (err.size() - fixed) / 2);
    return err == expected::failure(message);
}

void require(bool holds) {
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fakehid::install({});
    const Captured run = runVornik(splitArguments(data, size));
    require(run.status == 0 || run.status == 1);
    if (run.status == 0) {
        require(run.out == expected::Help || run.out == expected::EmptyListing);
        require(run.err.empty());
    } else {
        require(run.out.empty());
        require(isDoubleReport(run.err));
    }
    return 0;
}
