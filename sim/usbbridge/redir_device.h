#pragma once
// One USB device on the far side of a usbredir connection (QEMU's usb-redir): the descriptors
// and standard requests on endpoint 0, the mass-storage class requests, and the bulk pipes
// handed to the Bulk-Only Transport.
#include <cstdint>

#include "sim/usbbridge/bulk_only.h"
#include "sim/usbbridge/usb_descriptors.h"

struct usbredirparser;
struct usb_redir_control_packet_header;
struct usb_redir_bulk_packet_header;
struct usb_redir_hello_header;

namespace sim::usbbridge {

class RedirDevice {
  public:
    // Talks usbredir over the connected socket `fd`.
    RedirDevice(int fd, DeviceIdentity identity, BulkOnly& bot);
    ~RedirDevice();
    RedirDevice(const RedirDevice&) = delete;
    RedirDevice& operator=(const RedirDevice&) = delete;

    // Reads what the peer sent and answers it; false when the connection ended.
    bool Read();
    bool Flush();

    // The drive was plugged in or pulled out at the bench.
    void SetConnected(bool connected);

  private:
    static int ReadCb(void* priv, std::uint8_t* data, int count);
    static int WriteCb(void* priv, std::uint8_t* data, int count);
    static void HelloCb(void* priv, usb_redir_hello_header* hello);
    static void ControlCb(void* priv, std::uint64_t id, usb_redir_control_packet_header* header,
                          std::uint8_t* data, int length);
    static void BulkCb(void* priv, std::uint64_t id, usb_redir_bulk_packet_header* header, std::uint8_t* data,
                       int length);
    void Control(std::uint64_t id, usb_redir_control_packet_header& header, const std::uint8_t* data,
                 int length);
    void Bulk(std::uint64_t id, usb_redir_bulk_packet_header& header, std::uint8_t* data, int length);
    void Announce();

    int fd_;
    DeviceIdentity identity_;
    BulkOnly& bot_;
    usbredirparser* parser_ = nullptr;
    bool helloSeen_ = false;
    bool connected_ = true;
    bool closed_ = false;
};

}  // namespace sim::usbbridge
