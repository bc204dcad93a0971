// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace cli {

/// A standard stream written straight to its file descriptor, one write per piece,
/// with no buffering. The first failed write is kept so that it can be reported once.
class Output {
  public:
    /// Output to `fd`. A descriptor the process was started without is reserved
    /// (so that no file opened later can take its number) and reported as failed.
    static Output standard(int fd);

    explicit Output(int fd) : fd_(fd) {}

    /// Writes `text` whole; after a failure nothing more is written.
    void write(std::string_view text);

    /// The errno of the first failed write, or 0 when every write succeeded.
    int error() const { return error_; }

  private:
    int fd_;
    int error_ = 0;
};

} // namespace cli
