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

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <sys/ioctl.h>
#include <sys/resource.h>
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
};

gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer emulation) {
    return static_cast<UsbfsEmulation*>(emulation)->handle(client);
}

void onClientVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer emulation) {
    static_cast<UsbfsEmulation*>(emulation)->forget(client);
}

// `text` as a terminal can show it: a fixture's bytes reach the messages, and
// none of them may drive the terminal or add a line. What is not UTF-8, a
// control character or any space but U+0020 is shown as \xNN of each byte.
std::string printable(const std::string& text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const gunichar c =
            g_utf8_get_char_validated(text.data() + at, static_cast<gssize>(text.size() - at));
        const bool valid = c < 0x110000;
        const std::size_t length =
            valid ? static_cast<std::size_t>(g_unichar_to_utf8(c, nullptr)) : 1;
        if (valid && (c == ' ' || g_unichar_isgraph(c))) {
            shown.append(text, at, length);
        } else {
            for (std::size_t i = at; i < at + length; ++i)
                shown += "\\x" + lowercaseHex(static_cast<unsigned char>(text[i]), 2);
        }
        at += length;
    }
    return shown;
}

void complain(const std::string& message) {
    std::fprintf(stderr, "emulated_bus: %s\n", printable(message).c_str());
}

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The most a fixture or recording may hold, so that a file without end
// (/dev/zero) is refused rather than read until memory runs out. A recording
// of 16,384 interfaces takes 1.2 MB.
constexpr std::size_t MaxBusFile = std::size_t{64} << 20;

bool readFile(const char* path, std::string& text) {
    const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path, "rb"));
    std::array<char, 65536> chunk{};
    // fread reads short only at the end of the file or on an error.
    for (std::size_t got = chunk.size();
         file && got == chunk.size() && text.size() <= MaxBusFile;) {
        got = std::fread(chunk.data(), 1, chunk.size(), file.get());
        text.append(chunk.data(), got);
    }
    if (!file || std::ferror(file.get())) {
        complain(std::string(path) + ": cannot read: " + std::strerror(errno));
        return false;
    }
    if (text.size() > MaxBusFile) {
        complain(std::string(path) + ": larger than 64 MiB, which no bus needs");
        return false;
    }
    return true;
}

// The signals that end a run from outside: a terminal's, a shell's, timeout's
// and a service manager's. They wait, blocked, until the command runs, and
// are then passed on to it; the testbed stays until the command has ended,
// so that none of its requests finds the bus gone.
sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM})
        sigaddset(&signals, signal);
    return signals;
}

// The signal mask the bus was started with, which the command gets.
sigset_t startMask;

// Before any thread starts, so that every thread leaves the stop signals and
// SIGCHLD to sigwaitinfo. A SIGCHLD that the caller ignored would take the
// command's status with it.
void blockStopSignals() {
    std::signal(SIGCHLD, SIG_DFL);
    sigset_t blocked = stopSignals();
    sigaddset(&blocked, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &blocked, &startMask);
}

void restoreStartMask(gpointer) {
    pthread_sigmask(SIG_SETMASK, &startMask, nullptr);
}

// Waits for `child`, passing on to it every stop signal the bus receives.
int waitPassingSignals(GPid child) {
    sigset_t waited = stopSignals();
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

int runCommand(char** argv) {
    GPid child = 0;
    GError* error = nullptr;
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                G_SPAWN_CHILD_INHERITS_STDIN);
    if (!g_spawn_async(nullptr, argv, nullptr, flags, restoreStartMask, nullptr, &child, &error)) {
        complain(error->message);
        g_error_free(error);
        return 2;
    }
    const int status = waitPassingSignals(child);
    g_spawn_close_pid(child);
    return status;
}

/// What the testbed is built from: the recording and the string answers of each node.
struct Bus {
    std::string recording;
    std::map<std::string, StringTable> strings;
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
    Bus bus{recordingOf(*devices), {}};
    for (const UsbDevice& device : *devices) {
        if (device.openable)
            bus.strings["/dev/" + device.node()] = fixtureStrings(device);
    }
    return bus;
}

std::optional<Bus> recordedBus(const char* path) {
    Bus bus;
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
// bus.
bool addRecording(UMockdevTestbed* testbed, std::string_view recording, GError** failure) {
    while (!recording.empty()) {
        const std::size_t end =
            std::min(recording.find_first_not_of('\n', recording.find("\n\n")), recording.size());
        if (!umockdev_testbed_add_from_string(
                testbed, std::string(recording.substr(0, end)).c_str(), failure))
            return false;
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

int runOnBus(const Bus& bus, char** command) {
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
    g_signal_connect(handler.get(), "client-vanished", G_CALLBACK(onClientVanished), &emulation);
    GError* failure = nullptr;
    for (const auto& [node, strings] : bus.strings) {
        emulation.add(node, strings);
        if (!umockdev_testbed_attach_ioctl(testbed.get(), node.c_str(), handler.get(), &failure))
            break;
    }
    if (failure == nullptr)
        addRecording(testbed.get(), bus.recording, &failure);
    if (failure != nullptr) {
        complain(failure->message);
        g_error_free(failure);
        return 2;
    }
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
    blockStopSignals();
    const std::optional<Bus> bus = replay ? recordedBus(argv[at + 1]) : fixtureBus(argv[at + 1]);
    return bus ? runOnBus(*bus, argv + at + 3) : 2;
}
