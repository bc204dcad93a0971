// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

/// What one run of the command-line entry wrote, and how it ended.
struct Captured {
    std::string out;
    std::string err;
    int status = -1;
};

/// Runs vornik's entry on `args` (the words after the program name), with its
/// standard streams captured in memory files.
Captured runVornik(const std::vector<std::string>& args);
