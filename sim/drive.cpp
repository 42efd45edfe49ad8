#include "sim/drive.h"

#include <cstring>

#include "sim/flash_profile.h"

namespace sim {

Drive::~Drive() {
    if (nand_) {
        nand_->ReleasePending();
    }
}

Response Drive::Execute(const Request& request) {
    Response response = controller_->Execute(request);
    // Data moves in the direction of the request: what the drive sent, or all that was given.
    const std::uint64_t moved = !response.platformOk ? 0
                                : request.dataIn     ? response.bytesReturned
                                                     : request.data.size();
    response.modelledNs = RequestNs(profile_->times, linkSpeed_, controller_->LastWork(), moved);
    MediaRecord& media = Media();
    media.modelledNs += response.modelledNs;
    ++media.timedRequests;
    return response;
}

std::unique_ptr<Drive> Drive::InMemory(const DriveConfig& config, std::string& error) {
    return Build({}, true, config, error);
}

std::unique_ptr<Drive> Drive::InDirectory(const std::filesystem::path& dir, const DriveConfig& config,
                                          std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = dir.string() + ": " + ec.message();
        return nullptr;
    }
    return Build(dir, false, config, error);
}

std::unique_ptr<Drive> Drive::Build(const std::filesystem::path& dir, bool inMemory,
                                    const DriveConfig& config, std::string& error) {
    const FlashProfile* profile = FindFlashProfile(config.flashProfile);
    if (profile == nullptr) {
        error = "unknown flash profile '" + config.flashProfile + "' (see: drivesim profiles)";
        return nullptr;
    }
    std::unique_ptr<Drive> drive(new Drive);
    drive->config_ = config;
    drive->profile_ = profile;
    auto region = [&](const char* name, std::size_t size) -> MappedRegion* {
        if (!error.empty()) {
            return nullptr;  // the first file that failed is the one reported; no more are created
        }
        auto r = inMemory ? MappedRegion::Anonymous(size) : MappedRegion::OpenFile(dir / name, size, error);
        if (!r) {
            if (error.empty()) {
                error = std::string("cannot map ") + name;
            }
            return nullptr;
        }
        drive->regions_.push_back(std::move(r));
        return drive->regions_.back().get();
    };

    const NandRegionSizes sizes = SizesFor(*profile);
    NandRegions nand{region("flash.data", sizes.data), region("flash.spare", sizes.spare),
                     region("flash.blocks", sizes.blocks), region("flash.audit", sizes.audit)};
    drive->memory_ = region("controller.mem", sizeof(ControllerMemory));
    drive->media_ = region("media.rec", sizeof(MediaRecord));
    MappedRegion* nor = config.nor ? region("nor.img", kNorSize) : nullptr;
    std::vector<MappedRegion*> cards;
    for (std::size_t i = 0; i < config.cardSectors.size(); ++i) {
        const std::string name = "card" + std::to_string(i + 1) + ".img";
        cards.push_back(config.cardSectors[i] != 0
                            ? region(name.c_str(), static_cast<std::size_t>(config.cardSectors[i]) * 512)
                            : nullptr);
    }
    const std::uint64_t diskBytes = static_cast<std::uint64_t>(profile->MAXLogBlock) * profile->MAXLogZone *
                                    profile->MAXChip * profile->maxPhySectors * profile->sectorSize;
    MappedRegion* disk = region("disk.img", static_cast<std::size_t>(diskBytes));
    // Before the flash model exists: a drive whose files did not all open is never touched.
    if (!error.empty() || nand.data == nullptr || nand.spare == nullptr || nand.blocks == nullptr ||
        nand.audit == nullptr || drive->memory_ == nullptr || drive->media_ == nullptr || disk == nullptr) {
        return nullptr;
    }
    drive->nand_ = std::make_unique<Nand>(*profile, nand);
    ControllerParts parts;
    parts.config = &drive->config_;
    parts.profile = profile;
    parts.nand = drive->nand_.get();
    parts.memory = drive->memory_ != nullptr ? &drive->Memory() : nullptr;
    parts.media = drive->media_ != nullptr ? &drive->Media() : nullptr;
    parts.nor = nor;
    parts.cards = cards;
    parts.disk = disk;

    MediaRecord& media = drive->Media();
    if (media.magic != kStateMagic || media.version != kStateVersion) {
        std::memset(&media, 0, sizeof media);
        media.magic = kStateMagic;
        media.version = kStateVersion;
        for (std::uint32_t b : config.factoryBadBlocks) {
            if (b < profile->TotalBlocks()) {
                drive->nand_->SetFactoryBad(b);
            }
        }
    }
    drive->controller_ = std::make_unique<Controller>(parts);
    return drive;
}

}  // namespace sim
