// SPDX-License-Identifier: MIT
// Runs a command over an emulated USB bus: umockdev's sysfs, udev and usbfs,
// filled from a fixture or from a recording of a real bus, so that the real
// libusb and hidapi see the devices.
//
//   umockdev-wrapper emulated_bus FIXTURE -- COMMAND [ARG…]
//   umockdev-wrapper emulated_bus --replay RECORDING -- COMMAND [ARG…]
//   emulated_bus --record FIXTURE      (prints the fixture's bus as a recording)
//
// Exits with the command's status (128 + N when signal N ended it), 2 when the
// bus cannot be built. A stop signal is passed on to the command, and the bus
// stays until the command has ended.

#include "emubus/bus_fixture.h"
#include "emubus/fixture_descriptors.h"
#include "emubus/hex.h"
#include "emubus/recording_reader.h"
#include "emubus/recording_writer.h"
#include "text/terminal_safe.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <deque>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/un.h>
// After sys/ioctl.h, whose macros it uses.
#include <linux/usbdevice_fs.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint8_t GetDescriptor = 0x06;
constexpr std::uint8_t StringDescriptor = 0x03;
constexpr std::size_t SetupPacketSize = 8;

// Releases a GObject.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using Owned = std::unique_ptr<T, Unref>;

// Answers the usbfs requests libusb makes while hidapi enumerates. URBs complete
// as they are submitted and wait for their reap.
//
// The requests arrive on umockdev's own thread, from a command that may die at
// any moment: then its memory can no longer be read or written, and every
// access to it is checked. URBs that a client left unreaped go with it.
class UsbfsEmulation {
  public:
    /// Makes the device at `node` ("/dev/bus/usb/001/002") answer with `strings`.
    void add(const std::string& node, StringTable strings) { byNode_[node] = std::move(strings); }

    gboolean handle(UMockdevIoctlClient* client) {
        const std::lock_guard lock(mutex_);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        switch (umockdev_ioctl_client_get_request(client)) {
        case USBDEVFS_GET_CAPABILITIES: capabilities(client, arg); break;
        case USBDEVFS_SUBMITURB: submit(client, arg); break;
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY: reap(client, arg); break;
        default: umockdev_ioctl_client_complete(client, -1, ENOTTY); break;
        }
        return TRUE;
    }

    /// Drops what `client` left unreaped; it is gone.
    void forget(UMockdevIoctlClient* client) {
        const std::lock_guard lock(mutex_);
        pending_.erase(client);
    }

    UsbfsEmulation() = default;
    UsbfsEmulation(const UsbfsEmulation&) = delete;
    UsbfsEmulation& operator=(const UsbfsEmulation&) = delete;

    // umockdev never closes the stream of a client that died in the middle of
    // a request: the answer cannot be written, and the stream is read no more.
    // Destroying such a client would print umockdev's "Destroying IoctlClient
    // with open stream!", so one still open is left to the end of the process,
    // which follows.
    ~UsbfsEmulation() {
        for (Owned<UMockdevIoctlClient>& client : clients_) {
            if (umockdev_ioctl_client_get_connected(client.get()))
                static_cast<void>(client.release());
        }
    }

    /// Keeps `client` until the bus ends (see the destructor).
    void opened(UMockdevIoctlClient* client) {
        const std::lock_guard lock(mutex_);
        clients_.emplace_back(static_cast<UMockdevIoctlClient*>(g_object_ref(client)));
    }

  private:
    using Urbs = std::deque<Owned<UMockdevIoctlData>>;

    // The client's memory at `data` + `offset`, or nothing when it cannot be
    // read (the client is gone, or passed a bad pointer).
    static Owned<UMockdevIoctlData> resolve(UMockdevIoctlData* data, gsize offset, gsize length) {
        GError* error = nullptr;
        Owned<UMockdevIoctlData> resolved(
            umockdev_ioctl_data_resolve(data, offset, length, &error));
        if (error != nullptr)
            g_error_free(error);
        return resolved;
    }

    // A client that is gone gets no answer: its stream is closed instead.
    static void fail(UMockdevIoctlClient* client, int error) {
        if (umockdev_ioctl_client_get_connected(client))
            umockdev_ioctl_client_complete(client, -1, error);
        else
            umockdev_ioctl_client_abort(client);
    }

    static void capabilities(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        const Owned<UMockdevIoctlData> data = resolve(arg, 0, sizeof(guint32));
        if (!data)
            return fail(client, EFAULT);
        const guint32 caps = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                             USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
        std::memcpy(data->data, &caps, sizeof caps);
        umockdev_ioctl_client_complete(client, 0, 0);
    }

    void submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        const auto found = byNode_.find(umockdev_ioctl_client_get_devnode(client));
        Owned<UMockdevIoctlData> urbData = resolve(arg, 0, sizeof(usbdevfs_urb));
        if (!urbData)
            return fail(client, EFAULT);
        auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
        const auto length = static_cast<std::size_t>(std::max(urb->buffer_length, 0));
        if (found == byNode_.end() || urb->type != USBDEVFS_URB_TYPE_CONTROL ||
            length < SetupPacketSize)
            return fail(client, EINVAL);
        const Owned<UMockdevIoctlData> buffer =
            resolve(urbData.get(), G_STRUCT_OFFSET(usbdevfs_urb, buffer), length);
        if (!buffer)
            return fail(client, EFAULT);
        answer(found->second, *urb, buffer->data, length);
        pending_[client].push_back(std::move(urbData));
        umockdev_ioctl_client_complete(client, 0, 0);
    }

    static void answer(const StringTable& strings, usbdevfs_urb& urb, std::uint8_t* buffer,
                       std::size_t length) {
        const std::uint8_t request = buffer[1];
        const std::uint8_t type = buffer[3];
        const std::uint8_t index = buffer[2];
        const std::size_t wanted = buffer[6] | (buffer[7] << 8);
        const auto reply = strings.find(index);
        if (request != GetDescriptor || type != StringDescriptor || reply == strings.end()) {
            urb.status = -EPIPE;
            urb.actual_length = 0;
            return;
        }
        const Bytes& descriptor = reply->second;
        const std::size_t sent = std::min({descriptor.size(), wanted, length - SetupPacketSize});
        std::memcpy(buffer + SetupPacketSize, descriptor.data(), sent);
        urb.status = 0;
        urb.actual_length = static_cast<int>(sent);
    }

    void reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        const auto found = pending_.find(client);
        if (found == pending_.end() || found->second.empty())
            return fail(client, EAGAIN);
        const Owned<UMockdevIoctlData> pointer = resolve(arg, 0, sizeof(void*));
        if (!pointer)
            return fail(client, EFAULT);
        const Owned<UMockdevIoctlData> urbData = std::move(found->second.front());
        found->second.pop_front();
        umockdev_ioctl_data_set_ptr(pointer.get(), 0, urbData.get());
        umockdev_ioctl_client_complete(client, 0, 0);
    }

    std::mutex mutex_;
    std::map<std::string, StringTable> byNode_;
    std::map<UMockdevIoctlClient*, Urbs> pending_;
    std::vector<Owned<UMockdevIoctlClient>> clients_;
};

gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer emulation) {
    return static_cast<UsbfsEmulation*>(emulation)->handle(client);
}

void onClientVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer emulation) {
    static_cast<UsbfsEmulation*>(emulation)->forget(client);
}

void onClientConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer emulation) {
    static_cast<UsbfsEmulation*>(emulation)->opened(client);
}

void complain(const std::string& message) {
    std::string shown = "emulated_bus: ";
    text::appendTerminalSafe(shown, message);
    shown += '\n';
    std::fputs(shown.c_str(), stderr);
}

// Owns a file descriptor.
struct Descriptor {
    int fd;
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0)
            close(fd);
    }
};

// What a file is, for a refusal: "a FIFO".
const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// The most a fixture or recording may hold, so that a file that grows without
// end is refused rather than read until memory runs out. A recording of 16,384
// interfaces takes 1.2 MB.
constexpr std::size_t MaxBusFile = std::size_t{64} << 20;

// Reads a regular file whole. Anything else is refused before it is read, and
// opening never waits: a FIFO without a writer, a terminal or a device could
// hold the bus for good, and /dev/zero has no end.
bool readFile(const char* path, std::string& text) {
    const std::string name(path);
    struct stat status {};
    if (stat(path, &status) != 0) {
        complain(name + ": cannot read: " + std::strerror(errno));
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        complain(name + ": cannot read: " + std::strerror(EISDIR));
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        complain(name + ": cannot read: " + kindOf(status.st_mode) + ", not a regular file");
        return false;
    }
    if (static_cast<std::uintmax_t>(status.st_size) > MaxBusFile) {
        complain(name + ": larger than 64 MiB, which no bus needs");
        return false;
    }
    const Descriptor file{open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        complain(name + ": cannot read: " + std::strerror(errno));
        return false;
    }
    // The file may have been replaced since it was looked at.
    if (fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        complain(name + ": cannot read: not a regular file");
        return false;
    }
    std::array<char, 65536> chunk{};
    for (;;) {
        const ssize_t got = read(file.fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            complain(name + ": cannot read: " + std::strerror(errno));
            return false;
        }
        if (got == 0)
            return true;
        text.append(chunk.data(), static_cast<std::size_t>(got));
        if (text.size() > MaxBusFile) {
            complain(name + ": larger than 64 MiB, which no bus needs");
            return false;
        }
    }
}

// What the caller gave the bus, which the command gets back: the signals it
// ignored and its signal mask. Every other disposition was the default, as
// exec leaves no handler in place.
struct CallerSignals {
    std::array<bool, NSIG> ignored{};
    sigset_t mask{};
};
CallerSignals caller;

// A signal that ends a process by default and that comes from outside it: a
// terminal's, a shell's, kill's, timeout's or a service manager's. Not those the
// kernel raises for the process's own fault or limit, those that cannot be
// caught, those that end no process, nor glibc's own (32 and 33).
bool comesFromOutside(int signal) {
    switch (signal) {
    case SIGSEGV: case SIGBUS: case SIGILL: case SIGFPE: case SIGTRAP: case SIGABRT:
    case SIGSYS: case SIGPIPE: case SIGXFSZ: case SIGXCPU:
    case SIGKILL: case SIGSTOP:
    case SIGCHLD: case SIGCONT: case SIGTSTP: case SIGTTIN: case SIGTTOU: case SIGURG:
    case SIGWINCH: return false;
    default: return signal < 32 || (signal >= SIGRTMIN && signal <= SIGRTMAX);
    }
}

// The signals the bus passes on to the command: those from outside that the
// caller did not ignore. They wait, blocked, until the command runs; the
// testbed stays until the command has ended, so that none of its requests
// finds the bus gone. One that comes while the bus is being built ends the
// build instead, before anything runs.
sigset_t passedOnSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (comesFromOutside(signal) && !caller.ignored[signal])
            sigaddset(&signals, signal);
    }
    return signals;
}

// Before any thread starts, so that every thread leaves the passed-on signals
// and SIGCHLD to sigwaitinfo. A SIGCHLD that the caller ignored would take the
// command's status with it; a SIGPIPE or SIGXFSZ would end the bus on a write
// of its own, with the testbed left behind, where the write should fail.
void takeOverSignals() {
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        caller.ignored[signal] =
            sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
    }
    std::signal(SIGCHLD, SIG_DFL);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    sigset_t blocked = passedOnSignals();
    sigaddset(&blocked, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &blocked, &caller.mask);
}

/// A passed-on signal that has come while the bus is being built, or 0.
int signalDuringBuild() {
    const sigset_t waited = passedOnSignals();
    const timespec now{};
    const int signal = sigtimedwait(&waited, nullptr, &now);
    return signal > 0 ? signal : 0;
}

// In the forked child, which may call only async-signal-safe functions: the
// caller's dispositions and mask back, then the command, or its exec's errno
// written to `report`.
[[noreturn]] void execCommand(char** argv, int report) {
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        action.sa_handler = caller.ignored[signal] ? SIG_IGN : SIG_DFL;
        sigemptyset(&action.sa_mask);
        // glibc's own signals and SIGKILL and SIGSTOP refuse, and stay as they are.
        sigaction(signal, &action, nullptr);
    }
    sigprocmask(SIG_SETMASK, &caller.mask, nullptr);
    execvp(argv[0], argv);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
    _exit(127);
}

// Waits for `child`, passing on to it every such signal the bus receives.
int waitPassingSignals(pid_t child) {
    sigset_t waited = passedOnSignals();
    sigaddset(&waited, SIGCHLD);
    for (;;) {
        const int signal = sigwaitinfo(&waited, nullptr);
        int status = 0;
        if (signal == SIGCHLD && waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (signal > 0 && signal != SIGCHLD)
            kill(child, signal);
    }
}

// Runs the command as its caller would have: the same dispositions, ignored
// ones included, the same mask, descriptors and environment (with the
// testbed's UMOCKDEV_DIR). The bus's own descriptors are all close-on-exec.
int runCommand(char** argv) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        complain(std::string("cannot run the command: ") + std::strerror(errno));
        return 2;
    }
    const pid_t child = fork();
    if (child == 0)
        execCommand(argv, report[1]);
    const int forkError = errno;
    close(report[1]);
    const Descriptor reader{report[0]};
    if (child < 0) {
        complain(std::string("cannot run the command: ") + std::strerror(forkError));
        return 2;
    }
    int execError = 0;
    ssize_t got = 0;
    do
        got = read(reader.fd, &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    if (got == sizeof execError) {
        waitpid(child, nullptr, 0);
        complain(std::string("cannot run ") + argv[0] + ": " + std::strerror(execError));
        return 2;
    }
    return waitPassingSignals(child);
}

/// What the testbed is built from: the recording and the string answers of each node.
struct Bus {
    std::string file;
    std::string recording;
    std::map<std::string, StringTable> strings;
    /// Nodes below /dev that only root may open.
    std::vector<std::string> denied;
};

std::optional<std::vector<UsbDevice>> readFixture(const char* path) {
    std::string text;
    if (!readFile(path, text))
        return std::nullopt;
    std::string error;
    std::vector<UsbDevice> devices = parseFixture(text, error);
    if (!error.empty()) {
        complain(std::string(path) + ": " + error);
        return std::nullopt;
    }
    return devices;
}

std::optional<Bus> fixtureBus(const char* path) {
    const std::optional<std::vector<UsbDevice>> devices = readFixture(path);
    if (!devices)
        return std::nullopt;
    Bus bus{path, recordingOf(*devices), {}, {}};
    for (const UsbDevice& device : *devices) {
        if (device.openable)
            bus.strings["/dev/" + device.node()] = fixtureStrings(device);
        if (device.openable && device.deniesUser)
            bus.denied.push_back(device.node());
    }
    return bus;
}

std::optional<Bus> recordedBus(const char* path) {
    Bus bus{path, {}, {}, {}};
    if (!readFile(path, bus.recording))
        return std::nullopt;
    std::string error;
    const std::vector<RecordedDevice> devices = parseRecording(bus.recording, error);
    if (!error.empty()) {
        complain(std::string(path) + ": not a umockdev recording: " + error);
        return std::nullopt;
    }
    for (const RecordedDevice& device : devices) {
        if (device.isUsbDevice() && device.node)
            bus.strings["/dev/" + *device.node] = recordedStrings(device);
    }
    return bus;
}

// umockdev matches each line of a recording against all the text that follows
// it, so one call costs the square of the recording's length: minutes for a
// bus of 2,048 devices. One call a device, on the device's own lines and the
// blank lines after them, builds the same testbed in time that grows with the
// bus. A fault umockdev finds is told with the line its device starts on; a
// passed-on signal ends the build between two devices.
bool addRecording(UMockdevTestbed* testbed, const Bus& bus, int& signal) {
    std::string_view recording = bus.recording;
    std::size_t line = 1;
    while (!recording.empty()) {
        if ((signal = signalDuringBuild()) != 0)
            return false;
        const std::size_t end =
            std::min(recording.find_first_not_of('\n', recording.find("\n\n")), recording.size());
        const std::string device(recording.substr(0, end));
        GError* failure = nullptr;
        if (!umockdev_testbed_add_from_string(testbed, device.c_str(), &failure)) {
            complain(bus.file + ": line " + std::to_string(line) + ": " + failure->message);
            g_error_free(failure);
            return false;
        }
        line += static_cast<std::size_t>(std::count(device.begin(), device.end(), '\n'));
        recording.remove_prefix(end);
    }
    return true;
}

// umockdev holds a listening socket open for each node it answers for. A bus
// of more nodes than the open-file limit leaves room for raises the limit, as
// far as the system allows, for the bus and the command alike.
void makeRoomForNodes(std::size_t nodes) {
    constexpr rlim_t Spare = 64;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= nodes + Spare)
        return;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, nodes + Spare);
    setrlimit(RLIMIT_NOFILE, &limit);
}

// umockdev builds its testbed in TMPDIR (GLib's g_get_tmp_dir) and aborts when
// it cannot; each node it answers for is a unix socket there, at
// TESTBED/ioctl/dev/NODE, and a path longer than a socket address holds (107
// bytes and a NUL) leaves it with GLib's warnings, a socket cut short in
// TMPDIR's parent, and a command that cannot reach the node. So a TMPDIR that
// cannot hold the testbed is refused before umockdev runs.
bool testbedFits(const Bus& bus) {
    const std::string directory = g_get_tmp_dir();
    const std::string named = "TMPDIR " + directory;
    struct stat status {};
    int fault = 0;
    if (stat(directory.c_str(), &status) != 0)
        fault = errno;
    else if (!S_ISDIR(status.st_mode))
        fault = ENOTDIR;
    else if (access(directory.c_str(), W_OK | X_OK) != 0)
        fault = errno;
    if (fault != 0) {
        complain(named + ": cannot hold the testbed: " + std::strerror(fault));
        return false;
    }
    std::string longestNode = "_default";
    for (const auto& entry : bus.strings) {
        if (entry.first.size() > longestNode.size())
            longestNode = entry.first;
    }
    gchar* socket =
        g_build_filename(directory.c_str(), "umockdev.XXXXXX", "ioctl", longestNode.c_str(), nullptr);
    const std::size_t length = std::strlen(socket);
    g_free(socket);
    constexpr std::size_t MaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;
    if (length > MaxSocketPath) {
        complain(named + ": too long for the testbed's unix sockets, whose paths would take " +
                 std::to_string(length) + " bytes, where a socket's path holds " +
                 std::to_string(MaxSocketPath) + ": this bus needs a TMPDIR of at most " +
                 std::to_string(directory.size() - (length - MaxSocketPath)) + " bytes");
        return false;
    }
    return true;
}

// A node that refuses its user is one that no one may write, as usbfs nodes
// are 0664 root:root without a udev rule: libusb opens a node for reading and
// writing, and only root is let through.
bool denyUser(UMockdevTestbed* testbed, const std::vector<std::string>& nodes) {
    gchar* root = umockdev_testbed_get_root_dir(testbed);
    const std::string dev = std::string(root) + "/dev/";
    g_free(root);
    for (const std::string& node : nodes) {
        if (chmod((dev + node).c_str(), 0444) != 0) {
            complain(dev + node + ": cannot deny its user: " + std::strerror(errno));
            return false;
        }
    }
    return true;
}

int runOnBus(const Bus& bus, char** command) {
    if (!testbedFits(bus))
        return 2;
    makeRoomForNodes(bus.strings.size());
    UsbfsEmulation emulation;
    // Declared after the emulation, so that they go first: the testbed takes
    // its files with it, and no request reaches the emulation after it.
    const Owned<UMockdevIoctlBase> handler(umockdev_ioctl_base_new());
    const Owned<UMockdevTestbed> testbed(umockdev_testbed_new());
    // umockdev can tell only once the testbed is there, which the preload
    // library points /sys at; without it the command would see the host's bus.
    if (!umockdev_in_mock_environment()) {
        complain("umockdev's preload library is not loaded: run under umockdev-wrapper");
        return 2;
    }
    g_signal_connect(handler.get(), "handle-ioctl", G_CALLBACK(onIoctl), &emulation);
    g_signal_connect(handler.get(), "client-connected", G_CALLBACK(onClientConnected), &emulation);
    g_signal_connect(handler.get(), "client-vanished", G_CALLBACK(onClientVanished), &emulation);
    int signal = 0;
    for (const auto& [node, strings] : bus.strings) {
        if ((signal = signalDuringBuild()) != 0)
            return 128 + signal;
        emulation.add(node, strings);
        GError* failure = nullptr;
        if (!umockdev_testbed_attach_ioctl(testbed.get(), node.c_str(), handler.get(), &failure)) {
            complain(bus.file + ": " + node + ": " + failure->message);
            g_error_free(failure);
            return 2;
        }
    }
    if (!addRecording(testbed.get(), bus, signal))
        return signal != 0 ? 128 + signal : 2;
    if (!denyUser(testbed.get(), bus.denied))
        return 2;
    if ((signal = signalDuringBuild()) != 0)
        return 128 + signal;
    return runCommand(command);
}

int usage() {
    std::fprintf(stderr, "usage: umockdev-wrapper emulated_bus [--replay] BUS -- COMMAND [ARG…]\n"
                         "       emulated_bus --record FIXTURE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--record") {
        const std::optional<std::vector<UsbDevice>> devices = readFixture(argv[2]);
        if (!devices)
            return 2;
        const std::string recording = recordingOf(*devices);
        if (std::fwrite(recording.data(), 1, recording.size(), stdout) < recording.size() ||
            std::fflush(stdout) != 0) {
            complain(std::string("cannot write the recording: ") + std::strerror(errno));
            return 2;
        }
        return 0;
    }
    const bool replay = !args.empty() && args[0] == "--replay";
    const std::size_t at = replay ? 1 : 0;
    if (args.size() < at + 3 || args[at + 1] != "--")
        return usage();
    takeOverSignals();
    const std::optional<Bus> bus = replay ? recordedBus(argv[at + 1]) : fixtureBus(argv[at + 1]);
    return bus ? runOnBus(*bus, argv + at + 3) : 2;
}
