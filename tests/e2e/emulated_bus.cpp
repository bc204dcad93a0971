// SPDX-License-Identifier: MIT
// Runs a command over an emulated USB bus: umockdev's sysfs, udev and usbfs,
// filled from a fixture, so that the real libusb and hidapi see the devices.
//
//   umockdev-wrapper emulated_bus FIXTURE -- COMMAND [ARG…]
//
// Exits with the command's status (128 + N when signal N ended it), 2 when the
// bus cannot be built.

#include "tests/e2e/bus_fixture.h"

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
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t GetDescriptor = 0x06;
constexpr std::uint8_t StringDescriptor = 0x03;
constexpr std::size_t SetupPacketSize = 8;
constexpr std::uint8_t ManufacturerIndex = 1;
constexpr std::uint8_t ProductIndex = 2;
constexpr std::uint8_t SerialIndex = 3;

void append16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The device descriptor followed by the configuration descriptor with its
// interfaces, as sysfs's `descriptors` attribute holds them.
Bytes descriptors(const UsbDevice& device) {
    Bytes out{18, 0x01};
    append16(out, 0x0200);
    out.insert(out.end(), {device.deviceClass, 0, 0, 64});
    append16(out, device.vendorID);
    append16(out, device.productID);
    append16(out, device.release);
    out.push_back(device.manufacturer || device.manufacturerDescriptor ? ManufacturerIndex : 0);
    out.push_back(device.product ? ProductIndex : 0);
    out.push_back(device.serial ? SerialIndex : 0);
    out.push_back(1);

    const std::size_t configStart = out.size();
    out.insert(out.end(), {9, 0x02, 0, 0, static_cast<std::uint8_t>(device.interfaceClasses.size()),
                           static_cast<std::uint8_t>(device.configuration), 0, 0x80, 50});
    for (std::size_t i = 0; i < device.interfaceClasses.size(); ++i) {
        const std::uint8_t interfaceClass = device.interfaceClasses[i];
        out.insert(out.end(),
                   {9, 0x04, static_cast<std::uint8_t>(i), 0, 1, interfaceClass, 0, 0, 0});
        if (interfaceClass == 0x03) {
            out.insert(out.end(), {9, 0x21, 0x11, 0x01, 0, 1, 0x22, 0x34, 0});
        }
        out.insert(out.end(),
                   {7, 0x05, static_cast<std::uint8_t>(0x81 + (i & 0x0F)), 0x03, 8, 0, 10});
    }
    const std::size_t total = out.size() - configStart;
    out[configStart + 2] = static_cast<std::uint8_t>(total & 0xFF);
    out[configStart + 3] = static_cast<std::uint8_t>(total >> 8);
    return out;
}

std::string hex(const Bytes& bytes) {
    std::string text;
    char pair[3];
    for (const std::uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// A device in umockdev's text format; only an openable device gets a node.
std::string describe(const UsbDevice& device) {
    char numbers[16];
    std::snprintf(numbers, sizeof numbers, "%03d", device.bus);
    const std::string busNumber = numbers;
    std::snprintf(numbers, sizeof numbers, "%03d", device.address);
    const std::string deviceNumber = numbers;
    std::ostringstream text;
    text << "P: " << device.sysfsPath() << "\n";
    if (device.openable)
        text << "N: " << device.node() << "\n";
    text << "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n"
         << "E: DEVNAME=/dev/" << device.node() << "\n"
         << "E: BUSNUM=" << busNumber << "\nE: DEVNUM=" << deviceNumber << "\n"
         << "A: busnum=" << device.bus << "\\n\n"
         << "A: devnum=" << device.address << "\\n\n"
         << "A: bConfigurationValue=" << device.configuration << "\\n\n"
         << "A: speed=480\\n\n"
         << "H: descriptors=" << hex(descriptors(device)) << "\n";
    return text.str();
}

Bytes stringDescriptor(const std::u16string& text) {
    Bytes out{0, StringDescriptor};
    for (const char16_t unit : text)
        append16(out, unit);
    out[0] = static_cast<std::uint8_t>(out.size());
    return out;
}

// What a GET_DESCRIPTOR(STRING) request for `index` returns; nothing means a stall.
std::optional<Bytes> stringFor(const UsbDevice& device, std::uint8_t index) {
    if (index == 0)
        return Bytes{4, StringDescriptor, 0x09, 0x04};
    if (index == ManufacturerIndex && device.manufacturerDescriptor) {
        return *device.manufacturerDescriptor;
    }
    if (index == ManufacturerIndex && device.manufacturer) {
        return stringDescriptor(*device.manufacturer);
    }
    if (index == ProductIndex && device.product)
        return stringDescriptor(*device.product);
    if (index == SerialIndex && device.serial)
        return stringDescriptor(*device.serial);
    return std::nullopt;
}

// Answers the usbfs requests libusb makes while hidapi enumerates. URBs complete
// as they are submitted and wait for their reap.
class UsbfsEmulation {
  public:
    explicit UsbfsEmulation(const std::vector<UsbDevice>& devices) {
        for (const UsbDevice& device : devices)
            byNode_["/dev/" + device.node()] = &device;
    }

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
        answer(*found->second, *urb, buffer->data, length);
        g_object_unref(buffer);
        pending_[client].push_back(urbData);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    static void answer(const UsbDevice& device, usbdevfs_urb& urb, std::uint8_t* buffer,
                       std::size_t length) {
        const std::uint8_t request = buffer[1];
        const std::uint8_t type = buffer[3];
        const std::uint8_t index = buffer[2];
        const std::size_t wanted = buffer[6] | (buffer[7] << 8);
        std::optional<Bytes> reply;
        if (request == GetDescriptor && type == StringDescriptor)
            reply = stringFor(device, index);
        if (!reply) {
            urb.status = -EPIPE;
            urb.actual_length = 0;
            return;
        }
        const std::size_t sent = std::min({reply->size(), wanted, length - SetupPacketSize});
        std::memcpy(buffer + SetupPacketSize, reply->data(), sent);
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
    std::map<std::string, const UsbDevice*> byNode_;
    std::map<UMockdevIoctlClient*, std::deque<UMockdevIoctlData*>> pending_;
};

gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer emulation) {
    return static_cast<UsbfsEmulation*>(emulation)->handle(client);
}

bool readFile(const char* path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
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

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: umockdev-wrapper emulated_bus FIXTURE -- COMMAND [ARG…]\n");
        return 2;
    }
    std::string text;
    if (!readFile(argv[1], text)) {
        std::fprintf(stderr, "emulated_bus: cannot read %s\n", argv[1]);
        return 2;
    }
    std::string error;
    const std::vector<UsbDevice> devices = parseFixture(text, error);
    if (!error.empty()) {
        std::fprintf(stderr, "emulated_bus: %s: %s\n", argv[1], error.c_str());
        return 2;
    }

    UMockdevTestbed* testbed = umockdev_testbed_new();
    UsbfsEmulation emulation(devices);
    UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(onIoctl), &emulation);
    int status = 0;
    for (const UsbDevice& device : devices) {
        GError* failure = nullptr;
        const std::string node = "/dev/" + device.node();
        if ((device.openable &&
             !umockdev_testbed_attach_ioctl(testbed, node.c_str(), handler, &failure)) ||
            !umockdev_testbed_add_from_string(testbed, describe(device).c_str(), &failure)) {
            std::fprintf(stderr, "emulated_bus: %s: %s\n", device.sysname().c_str(),
                         failure ? failure->message : "cannot add");
            if (failure)
                g_error_free(failure);
            status = 2;
            break;
        }
    }
    if (status == 0)
        status = runCommand(argv + 3);
    g_object_unref(handler);
    g_object_unref(testbed);
    return status;
}
