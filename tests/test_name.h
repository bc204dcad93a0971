// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

/// A table row's description as a test name, which GoogleTest allows only ASCII
/// letters, digits and underscores: each run of other characters becomes one
/// underscore ("after -- everything" is "after_everything").
inline std::string testName(std::string_view description) {
    std::string name;
    bool gap = false;
    for (const char c : description) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) {
            gap = true;
            continue;
        }
        if (gap && !name.empty())
            name += '_';
        gap = false;
        name += c;
    }
    return name;
}

/// The name generator for INSTANTIATE_TEST_SUITE_P over rows with a `what`.
inline constexpr auto NamedByWhat = [](const auto& info) { return testName(info.param.what); };
