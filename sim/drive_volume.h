#pragma once
// A simulated drive as a platform volume: unpacks a pass-through record, lets the drive answer,
// and fills in the SCSI status and sense bytes the way the platform does.
#include <cstdint>
#include <functional>

#include "platform/volume.h"
#include "sim/drive.h"

namespace sim {

// Answers one record on behalf of `drive` (unit `unit`); `modelledNs` (if given) gets the time
// model's cost of the request.
platform::IoResult SendToDrive(Drive& drive, std::uint8_t unit, platform::RecordKind kind,
                               std::uint8_t* record, std::uint8_t* data, std::uint64_t* modelledNs = nullptr);

class DriveVolume : public platform::Volume {
  public:
    DriveVolume(Drive& drive, std::uint8_t unit) : drive_(drive), unit_(unit) {}
    platform::IoResult Send(platform::RecordKind kind, std::uint8_t* record, std::uint8_t* data) override {
        return SendToDrive(drive_, unit_, kind, record, data);
    }

  private:
    Drive& drive_;
    std::uint8_t unit_;
};

}  // namespace sim
