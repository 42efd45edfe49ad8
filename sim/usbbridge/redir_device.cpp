#include "sim/usbbridge/redir_device.h"

#include <unistd.h>
#include <usbredirparser.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sim::usbbridge {

namespace {

constexpr std::uint8_t kGetStatus = 0x00;
constexpr std::uint8_t kClearFeature = 0x01;
constexpr std::uint8_t kGetDescriptor = 0x06;
constexpr std::uint8_t kMassStorageReset = 0xFF;
constexpr std::uint8_t kGetMaxLun = 0xFE;
constexpr std::uint8_t kClassToInterface = 0x21;
constexpr std::uint8_t kClassFromInterface = 0xA1;
constexpr std::uint8_t kToEndpoint = 0x02;

int EndpointIndex(std::uint8_t ep) {
    return ((ep & 0x80) >> 3) | (ep & 0x0F);
}

// The parser's own complaints about the stream; its chatter stays quiet.
void Log(void*, int level, const char* message) {
    if (level <= usbredirparser_warning) {
        std::fprintf(stderr, "usbbridge: %s\n", message);
    }
}

void Ignore(void*) {}

}  // namespace

RedirDevice::RedirDevice(int fd, DeviceIdentity identity, BulkOnly& bot)
    : fd_(fd), identity_(std::move(identity)), bot_(bot) {
    parser_ = usbredirparser_create();
    parser_->priv = this;
    parser_->log_func = Log;
    parser_->read_func = ReadCb;
    parser_->write_func = WriteCb;
    parser_->hello_func = HelloCb;
    parser_->control_packet_func = ControlCb;
    parser_->bulk_packet_func = BulkCb;
    parser_->reset_func = [](void* priv) {
        auto* self = static_cast<RedirDevice*>(priv);
        self->bot_.Reset();
        self->bot_.ClearHalt(true);
        self->bot_.ClearHalt(false);
    };
    parser_->set_configuration_func = [](void* priv, std::uint64_t id,
                                         usb_redir_set_configuration_header* h) {
        auto* self = static_cast<RedirDevice*>(priv);
        usb_redir_configuration_status_header status{usb_redir_success, h->configuration};
        usbredirparser_send_configuration_status(self->parser_, id, &status);
    };
    parser_->get_configuration_func = [](void* priv, std::uint64_t id) {
        auto* self = static_cast<RedirDevice*>(priv);
        usb_redir_configuration_status_header status{usb_redir_success, 1};
        usbredirparser_send_configuration_status(self->parser_, id, &status);
    };
    parser_->set_alt_setting_func = [](void* priv, std::uint64_t id, usb_redir_set_alt_setting_header* h) {
        auto* self = static_cast<RedirDevice*>(priv);
        usb_redir_alt_setting_status_header status{
            h->alt == 0 ? std::uint8_t{usb_redir_success} : std::uint8_t{usb_redir_inval}, h->interface, 0};
        usbredirparser_send_alt_setting_status(self->parser_, id, &status);
    };
    parser_->get_alt_setting_func = [](void* priv, std::uint64_t id, usb_redir_get_alt_setting_header* h) {
        auto* self = static_cast<RedirDevice*>(priv);
        usb_redir_alt_setting_status_header status{usb_redir_success, h->interface, 0};
        usbredirparser_send_alt_setting_status(self->parser_, id, &status);
    };
    parser_->cancel_data_packet_func = [](void*, std::uint64_t) {};  // every packet is answered at once
    parser_->device_disconnect_ack_func = Ignore;
    std::uint32_t caps[USB_REDIR_CAPS_SIZE] = {};
    usbredirparser_caps_set_cap(caps, usb_redir_cap_connect_device_version);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_ep_info_max_packet_size);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_64bits_ids);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_32bits_bulk_length);
    usbredirparser_init(parser_, "tamtools usbbridge", caps, USB_REDIR_CAPS_SIZE, usbredirparser_fl_usb_host);
}

RedirDevice::~RedirDevice() {
    usbredirparser_destroy(parser_);
}

int RedirDevice::ReadCb(void* priv, std::uint8_t* data, int count) {
    auto* self = static_cast<RedirDevice*>(priv);
    const ssize_t n = read(self->fd_, data, static_cast<std::size_t>(count));
    if (n == 0) {
        self->closed_ = true;
        return -1;
    }
    if (n < 0) {
        return errno == EAGAIN || errno == EINTR ? 0 : -1;
    }
    return static_cast<int>(n);
}

int RedirDevice::WriteCb(void* priv, std::uint8_t* data, int count) {
    auto* self = static_cast<RedirDevice*>(priv);
    const ssize_t n = write(self->fd_, data, static_cast<std::size_t>(count));
    if (n < 0) {
        return errno == EAGAIN || errno == EINTR ? 0 : -1;
    }
    return static_cast<int>(n);
}

bool RedirDevice::Read() {
    return usbredirparser_do_read(parser_) == 0 && !closed_;
}

bool RedirDevice::Flush() {
    while (usbredirparser_has_data_to_write(parser_) > 0) {
        if (usbredirparser_do_write(parser_) != 0) {
            return false;
        }
    }
    return true;
}

void RedirDevice::HelloCb(void* priv, usb_redir_hello_header*) {
    auto* self = static_cast<RedirDevice*>(priv);
    self->helloSeen_ = true;
    if (self->connected_) {
        self->Announce();
    }
}

void RedirDevice::Announce() {
    usb_redir_interface_info_header interfaces{};
    interfaces.interface_count = 1;
    interfaces.interface_class[0] = 0x08;
    interfaces.interface_subclass[0] = 0x06;
    interfaces.interface_protocol[0] = 0x50;
    usbredirparser_send_interface_info(parser_, &interfaces);

    usb_redir_ep_info_header eps{};
    std::fill(std::begin(eps.type), std::end(eps.type), std::uint8_t{usb_redir_type_invalid});
    eps.type[0] = eps.type[16] = usb_redir_type_control;
    eps.max_packet_size[0] = eps.max_packet_size[16] = 64;
    for (const std::uint8_t ep : {kBulkIn, kBulkOut}) {
        eps.type[EndpointIndex(ep)] = usb_redir_type_bulk;
        eps.max_packet_size[EndpointIndex(ep)] = static_cast<std::uint16_t>(kMaxPacket);
    }
    usbredirparser_send_ep_info(parser_, &eps);

    usb_redir_device_connect_header connect{};
    connect.speed = usb_redir_speed_high;
    connect.vendor_id = identity_.vendorId;
    connect.product_id = identity_.productId;
    connect.device_version_bcd = identity_.release;
    usbredirparser_send_device_connect(parser_, &connect);
}

void RedirDevice::SetConnected(bool connected) {
    if (connected == connected_) {
        return;
    }
    connected_ = connected;
    if (!helloSeen_) {
        return;
    }
    if (connected) {
        bot_.Reset();
        bot_.ClearHalt(true);
        bot_.ClearHalt(false);
        Announce();
    } else {
        usbredirparser_send_device_disconnect(parser_);
    }
}

void RedirDevice::ControlCb(void* priv, std::uint64_t id, usb_redir_control_packet_header* header,
                            std::uint8_t* data, int length) {
    auto* self = static_cast<RedirDevice*>(priv);
    self->Control(id, *header, data, length);
    usbredirparser_free_packet_data(self->parser_, data);
}

void RedirDevice::Control(std::uint64_t id, usb_redir_control_packet_header& h, const std::uint8_t*, int) {
    std::vector<std::uint8_t> reply;
    bool ok = true;
    const bool toHost = (h.requesttype & 0x80) != 0;
    if (h.requesttype == 0x80 && h.request == kGetDescriptor) {
        const std::uint8_t type = static_cast<std::uint8_t>(h.value >> 8);
        const std::uint8_t index = static_cast<std::uint8_t>(h.value & 0xFF);
        reply = type == 1   ? DeviceDescriptor(identity_)
                : type == 2 ? ConfigurationDescriptor()
                : type == 3 ? StringDescriptor(identity_, index)
                            : std::vector<std::uint8_t>{};
        ok = !reply.empty();
    } else if ((h.requesttype & 0xFC) == 0x80 && h.request == kGetStatus) {
        const bool halted =
            h.requesttype == 0x82 && (h.index & 0x0F) != 0 && bot_.Halted((h.index & 0x80) != 0);
        reply = {static_cast<std::uint8_t>(halted ? 1 : 0), 0};
    } else if (h.requesttype == kToEndpoint && h.request == kClearFeature && h.value == 0) {
        bot_.ClearHalt((h.index & 0x80) != 0);
    } else if (h.requesttype == kClassToInterface && h.request == kMassStorageReset) {
        bot_.Reset();
    } else if (h.requesttype == kClassFromInterface && h.request == kGetMaxLun) {
        reply = {bot_.MaxLun()};
    } else {
        ok = !toHost && (h.requesttype & 0x60) == 0;  // other standard requests without data
    }
    if (reply.size() > h.length) {
        reply.resize(h.length);
    }
    h.status = ok ? usb_redir_success : usb_redir_stall;
    h.length = static_cast<std::uint16_t>(ok && toHost ? reply.size() : (toHost ? 0 : h.length));
    usbredirparser_send_control_packet(parser_, id, &h, ok && toHost ? reply.data() : nullptr,
                                       ok && toHost ? static_cast<int>(reply.size()) : 0);
}

void RedirDevice::BulkCb(void* priv, std::uint64_t id, usb_redir_bulk_packet_header* header,
                         std::uint8_t* data, int length) {
    auto* self = static_cast<RedirDevice*>(priv);
    self->Bulk(id, *header, data, length);
    usbredirparser_free_packet_data(self->parser_, data);
}

void RedirDevice::Bulk(std::uint64_t id, usb_redir_bulk_packet_header& h, std::uint8_t* data, int length) {
    if ((h.endpoint & 0x80) != 0) {
        const std::size_t asked = static_cast<std::size_t>(h.length) | static_cast<std::size_t>(h.length_high)
                                                                           << 16;
        InTransfer t = bot_.In(asked);
        h.status = t.stalled ? usb_redir_stall : usb_redir_success;
        h.length = static_cast<std::uint16_t>(t.data.size() & 0xFFFF);
        h.length_high = static_cast<std::uint16_t>(t.data.size() >> 16);
        usbredirparser_send_bulk_packet(parser_, id, &h, t.data.empty() ? nullptr : t.data.data(),
                                        static_cast<int>(t.data.size()));
        return;
    }
    const bool accepted =
        bot_.Out(std::span<const std::uint8_t>(data, static_cast<std::size_t>(std::max(length, 0))));
    h.status = accepted ? usb_redir_success : usb_redir_stall;
    if (!accepted) {
        h.length = 0;
        h.length_high = 0;
    }
    usbredirparser_send_bulk_packet(parser_, id, &h, nullptr, 0);
}

}  // namespace sim::usbbridge
