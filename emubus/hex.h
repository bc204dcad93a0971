// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

/// `text` read as bytes of two hex digits each, in either case; nothing when
/// it is not that.
std::optional<Bytes> bytesFromHex(std::string_view text);

/// `bytes` as uppercase hex digits, two to a byte, as umockdev's H: lines hold them.
std::string hexOf(const Bytes& bytes);

/// `value` as `digits` lowercase hex digits, zero-padded, as sysfs and udev show IDs.
std::string lowercaseHex(unsigned value, int digits);
