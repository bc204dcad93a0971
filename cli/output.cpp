// SPDX-License-Identifier: MIT
#include "cli/output.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace cli {

namespace {

bool isOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// Without this, the first file the program opens would become its standard
// output, and the report would be written into it.
void reserve(int fd) {
    const int placeholder = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (placeholder >= 0 && placeholder != fd) {
        dup3(placeholder, fd, O_CLOEXEC);
        close(placeholder);
    }
}

} // namespace

Output Output::standard(int fd) {
    Output output(fd);
    if (!isOpen(fd)) {
        reserve(fd);
        output.error_ = EBADF;
    }
    return output;
}

void Output::write(std::string_view text) {
    while (!text.empty() && error_ == 0) {
        const ssize_t written = ::write(fd_, text.data(), text.size());
        if (written < 0) {
            if (errno != EINTR)
                error_ = errno;
            continue;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace cli
