// SPDX-License-Identifier: MIT
#include "tests/capture.h"

#include "cli/output.h"
#include "cmd/root.h"

#include <stdexcept>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace {

class MemoryFile {
  public:
    MemoryFile() : fd_(memfd_create("vornik-capture", MFD_CLOEXEC)) {
        if (fd_ < 0)
            throw std::runtime_error("memfd_create failed");
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return fd_; }

    std::string contents() const {
        std::string text;
        char chunk[4096];
        for (off_t at = 0;;) {
            const ssize_t n = pread(fd_, chunk, sizeof chunk, at);
            if (n <= 0)
                break;
            text.append(chunk, static_cast<std::size_t>(n));
            at += n;
        }
        return text;
    }

  private:
    int fd_;
};

} // namespace

Captured runVornik(const std::vector<std::string>& args) {
    const MemoryFile outFile;
    const MemoryFile errFile;
    cli::Output out(outFile.fd());
    cli::Output err(errFile.fd());
    const std::vector<std::string_view> views(args.begin(), args.end());
    Captured captured;
    captured.status = cmd::Execute(views, out, err);
    captured.out = outFile.contents();
    captured.err = errFile.contents();
    return captured;
}
