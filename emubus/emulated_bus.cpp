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
// bus cannot be built.

#include "emubus/bus_fixture.h"
#include "emubus/fixture_descriptors.h"
#include "emubus/recording_reader.h"
#include "emubus/recording_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <sys/ioctl.h>
// After sys/ioctl.h, whose macros it uses.
#include <linux/usbdevice_fs.h>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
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

// Answers the usbfs requests libusb makes while hidapi enumerates. URBs complete
// as they are submitted and wait for their reap.
class UsbfsEmulation {
  public:
    /// Makes the device at `node` ("/dev/bus/usb/001/002") answer with `strings`.
    void add(const std::string& node, StringTable strings) { byNode_[node] = std::move(strings); }

    gboolean handle(UMockdevIoctlClient* client) {
        const std::lock_guard lock(mutex_);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        switch (umockdev_ioctl_client_get_request(client)) {
        case USBDEVFS_GET_CAPABILITIES: return capabilities(client, arg);
        case USBDEVFS_SUBMITURB: return submit(client, arg);
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY: return reap(client, arg);
        default: umockdev_ioctl_client_complete(client, -1, ENOTTY); return TRUE;
        }
    }

    ~UsbfsEmulation() {
        for (auto& [client, urbs] : pending_) {
            for (UMockdevIoctlData* urb : urbs)
                g_object_unref(urb);
        }
    }

  private:
    static gboolean capabilities(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr);
        const guint32 caps = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                             USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
        std::memcpy(data->data, &caps, sizeof caps);
        g_object_unref(data);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    gboolean submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        const auto found = byNode_.find(umockdev_ioctl_client_get_devnode(client));
        UMockdevIoctlData* urbData =
            umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
        const auto length = static_cast<std::size_t>(std::max(urb->buffer_length, 0));
        if (found == byNode_.end() || urb->type != USBDEVFS_URB_TYPE_CONTROL ||
            length < SetupPacketSize) {
            g_object_unref(urbData);
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return TRUE;
        }
        UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
            urbData, G_STRUCT_OFFSET(usbdevfs_urb, buffer), length, nullptr);
        answer(found->second, *urb, buffer->data, length);
        g_object_unref(buffer);
        pending_[client].push_back(urbData);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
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

    gboolean reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        std::deque<UMockdevIoctlData*>& urbs = pending_[client];
        if (urbs.empty()) {
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return TRUE;
        }
        UMockdevIoctlData* urbData = urbs.front();
        urbs.pop_front();
        UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        umockdev_ioctl_data_set_ptr(pointer, 0, urbData);
        g_object_unref(pointer);
        g_object_unref(urbData);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    std::mutex mutex_;
    std::map<std::string, StringTable> byNode_;
    std::map<UMockdevIoctlClient*, std::deque<UMockdevIoctlData*>> pending_;
};

gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer emulation) {
    return static_cast<UsbfsEmulation*>(emulation)->handle(client);
}

bool readFile(const char* path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "emulated_bus: %s: cannot read: %s\n", path, std::strerror(errno));
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return true;
}

struct ChildWait {
    GMainLoop* loop;
    int status;
};

void onChildExit(GPid, gint status, gpointer data) {
    auto* wait = static_cast<ChildWait*>(data);
    wait->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    g_main_loop_quit(wait->loop);
}

int runCommand(char** argv) {
    GPid child = 0;
    GError* error = nullptr;
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                G_SPAWN_CHILD_INHERITS_STDIN);
    if (!g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, &child, &error)) {
        std::fprintf(stderr, "emulated_bus: %s\n", error->message);
        g_error_free(error);
        return 2;
    }
    ChildWait wait{g_main_loop_new(nullptr, FALSE), 2};
    g_child_watch_add(child, onChildExit, &wait);
    g_main_loop_run(wait.loop);
    g_main_loop_unref(wait.loop);
    g_spawn_close_pid(child);
    return wait.status;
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
        std::fprintf(stderr, "emulated_bus: %s: %s\n", path, error.c_str());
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
        std::fprintf(stderr, "emulated_bus: %s: not a umockdev recording: %s\n", path,
                     error.c_str());
        return std::nullopt;
    }
    for (const RecordedDevice& device : devices) {
        if (device.isUsbDevice() && device.node)
            bus.strings["/dev/" + *device.node] = recordedStrings(device);
    }
    return bus;
}

int runOnBus(const Bus& bus, char** command) {
    UMockdevTestbed* testbed = umockdev_testbed_new();
    UsbfsEmulation emulation;
    UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(onIoctl), &emulation);
    int status = 0;
    GError* failure = nullptr;
    for (const auto& [node, strings] : bus.strings) {
        emulation.add(node, strings);
        if (!umockdev_testbed_attach_ioctl(testbed, node.c_str(), handler, &failure))
            break;
    }
    if (failure == nullptr)
        umockdev_testbed_add_from_string(testbed, bus.recording.c_str(), &failure);
    if (failure != nullptr) {
        std::fprintf(stderr, "emulated_bus: %s\n", failure->message);
        g_error_free(failure);
        status = 2;
    } else {
        status = runCommand(command);
    }
    g_object_unref(handler);
    g_object_unref(testbed);
    return status;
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
        std::fputs(recordingOf(*devices).c_str(), stdout);
        return 0;
    }
    const bool replay = !args.empty() && args[0] == "--replay";
    const std::size_t at = replay ? 1 : 0;
    if (args.size() < at + 3 || args[at + 1] != "--")
        return usage();
    const std::optional<Bus> bus = replay ? recordedBus(argv[at + 1]) : fixtureBus(argv[at + 1]);
    return bus ? runOnBus(*bus, argv + at + 3) : 2;
}
