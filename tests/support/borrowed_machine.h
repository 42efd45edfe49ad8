#pragma once
// Lends a test's machine to code that wants to own one (the application, a bench opener).
#include "platform/usb_machine.h"

namespace testsupport {

class BorrowedMachine : public platform::UsbMachine {
  public:
    explicit BorrowedMachine(platform::UsbMachine& machine) : machine_(machine) {}
    platform::DiskIdentity& Disks() override { return machine_.Disks(); }
    platform::DeviceTree& Tree() override { return machine_.Tree(); }
    platform::UsbBus& Usb() override { return machine_.Usb(); }
    platform::DeviceEvents& Events() override { return machine_.Events(); }

  private:
    platform::UsbMachine& machine_;
};

}  // namespace testsupport
