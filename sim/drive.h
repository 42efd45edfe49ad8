#pragma once
// One simulated drive: its controller, NAND, NOR, card slots and logical disk, kept in memory
// (for tests and benchmarks) or in a drive directory of the bench (persistent).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/controller.h"
#include "sim/drive_config.h"
#include "sim/mapped_region.h"
#include "sim/nand.h"
#include "sim/time_model.h"

namespace sim {

class Drive {
  public:
    // A drive that lives in this process only. Null (with `error`) for an unknown profile.
    static std::unique_ptr<Drive> InMemory(const DriveConfig& config, std::string& error);
    // A drive kept in `dir` (created when missing).
    static std::unique_ptr<Drive> InDirectory(const std::filesystem::path& dir, const DriveConfig& config,
                                              std::string& error);

    // Releases the storage of erased blocks: the owner holds the drive's lock until the drive is
    // gone.
    ~Drive();
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;

    // Answers a request and adds its modelled time to the drive's count.
    Response Execute(const Request& request);
    // The USB speed the time model charges the link at (high unless the drive's port is slower).
    void SetLinkSpeed(LinkSpeed speed) { linkSpeed_ = speed; }
    LinkSpeed Speed() const { return linkSpeed_; }

    const DriveConfig& Config() const { return config_; }
    const FlashProfile& Profile() const { return *profile_; }
    Nand& Flash() { return *nand_; }
    Controller& Control() { return *controller_; }
    ControllerMemory& Memory() { return *reinterpret_cast<ControllerMemory*>(memory_->Bytes().data()); }
    MediaRecord& Media() { return *reinterpret_cast<MediaRecord*>(media_->Bytes().data()); }

    // Unplugging loses the controller's memory; the next request starts it cold.
    void PowerOff() { controller_->PowerOff(); }

  private:
    Drive() = default;
    static std::unique_ptr<Drive> Build(const std::filesystem::path& dir, bool inMemory,
                                        const DriveConfig& config, std::string& error);

    DriveConfig config_;
    const FlashProfile* profile_ = nullptr;
    std::vector<std::unique_ptr<MappedRegion>> regions_;
    MappedRegion* memory_ = nullptr;
    MappedRegion* media_ = nullptr;
    std::unique_ptr<Nand> nand_;
    std::unique_ptr<Controller> controller_;
    LinkSpeed linkSpeed_ = LinkSpeed::High;
};

}  // namespace sim
