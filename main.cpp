// SPDX-License-Identifier: MIT
#include "cmd/root.h"

#include <new>
#include <string_view>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    auto out = cli::Output::standard(STDOUT_FILENO);
    auto err = cli::Output::standard(STDERR_FILENO);
    try {
        const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        return cmd::Execute(args, out, err);
    } catch (const std::bad_alloc&) {
        err.write("out of memory\n");
        return 1;
    }
}
