#include "quenview/discovery/drive_scan.h"

#include <algorithm>

#include "quenview/discovery/probe.h"

namespace quenview {

DriveScan::DriveScan(platform::DiskIdentity& disks, std::vector<std::string> candidates, std::size_t workers)
    : disks_(disks),
      names_(std::move(candidates)),
      identified_(names_.size()),
      identifyDone_(names_.size(), false),
      results_(names_.size()) {
    const std::size_t count = std::min(std::max<std::size_t>(workers, 1), names_.size());
    workers_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        workers_.emplace_back([this] { Work(); });
    }
}

DriveScan::~DriveScan() {
    for (std::thread& t : workers_) {
        t.join();
    }
}

std::vector<std::optional<ProbeResult>> DriveScan::Results() const {
    const std::lock_guard lock(mutex_);
    return results_;
}

bool DriveScan::Finished() const {
    const std::lock_guard lock(mutex_);
    return finished_ == names_.size();
}

std::size_t DriveScan::FinishedCount() const {
    const std::lock_guard lock(mutex_);
    return finished_;
}

std::size_t DriveScan::OpenedCount() const {
    const std::lock_guard lock(mutex_);
    return opened_;
}

void DriveScan::Wait() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return finished_ == names_.size(); });
}

void DriveScan::Work() {
    for (;;) {
        std::size_t index = 0;
        {
            // Candidates are taken in scan order, so every earlier one is already being probed.
            const std::lock_guard lock(mutex_);
            if (next_ == names_.size()) {
                return;
            }
            index = next_++;
        }
        Probe(index);
    }
}

bool DriveScan::EarlierUnitOfDevice(std::size_t index, const DriveRecord& record) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        return std::all_of(identifyDone_.begin(), identifyDone_.begin() + static_cast<std::ptrdiff_t>(index),
                           [](bool done) { return done; });
    });
    return std::any_of(identified_.begin(), identified_.begin() + static_cast<std::ptrdiff_t>(index),
                       [&](const std::optional<DriveRecord>& earlier) {
                           return earlier && earlier->deviceTag == record.deviceTag;
                       });
}

std::size_t DriveScan::EarlierIdentified(std::size_t index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        return std::all_of(identifyDone_.begin(), identifyDone_.begin() + static_cast<std::ptrdiff_t>(index),
                           [](bool done) { return done; });
    });
    return static_cast<std::size_t>(
        std::count_if(identified_.begin(), identified_.begin() + static_cast<std::ptrdiff_t>(index),
                      [](const std::optional<DriveRecord>& r) { return r.has_value(); }));
}

void DriveScan::Probe(std::size_t index) {
    ProbeResult result;
    result.record.letter = names_[index];
    // Past sixteen drives the list is full: a later candidate is not even opened.
    if (index >= kMaxDrives && EarlierIdentified(index) >= kMaxDrives) {
        Finish(index, std::move(result));
        return;
    }
    platform::OpenResult opened = disks_.OpenVolume(names_[index]);
    if (opened.volume) {
        const std::lock_guard lock(mutex_);
        ++opened_;
    }
    const bool identified = opened.volume && IdentifyDrive(result.record, *opened.volume);
    {
        const std::lock_guard lock(mutex_);
        identifyDone_[index] = true;
        if (identified) {
            identified_[index] = result.record;
        }
    }
    changed_.notify_all();
    if (!opened.volume) {
        result.openError = opened.lastError;
        result.openDetail = opened.detail;
    } else if (identified) {
        result.probed = true;
        const DriveRecord& r = result.record;
        if (r.controllerCode == 0x740 && r.lunIndex != 0 && EarlierUnitOfDevice(index, r)) {
            result.twinPending = true;
        } else {
            ReadDriveSettings(result.record, *opened.volume);
        }
    }
    opened.volume.reset();  // closed before the result shows, as a scan of one drive at a time does
    Finish(index, std::move(result));
}

void DriveScan::Finish(std::size_t index, ProbeResult result) {
    {
        const std::lock_guard lock(mutex_);
        identifyDone_[index] = true;  // a candidate skipped is identified as nothing
        results_[index] = std::move(result);
        ++finished_;
    }
    changed_.notify_all();
}

}  // namespace quenview
