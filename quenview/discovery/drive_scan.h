#pragma once
// The drive scan's probes, run side by side: one worker thread per drive (at most kScanWorkers
// at once), each with its own volume. The results are read in the scan's order by whoever owns
// the drive table (DriveTable::ApplyScan), on its own thread, as often as it likes while the
// scan runs; a drive that takes long holds back only its own row.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/disk_identity.h"
#include "quenview/discovery/drive_table.h"

namespace quenview {

inline constexpr std::size_t kScanWorkers = kMaxDrives;

// One candidate's probe, once it has finished.
struct ProbeResult {
    bool probed = false;          // identified: the drive is ours and answered
    std::uint32_t openError = 0;  // the volume could not be opened (system error code)
    std::string openDetail;       // the opener's own line for that, where it has one
    // An R740 unit whose device an earlier candidate already shows: its settings come from that
    // unit when the list is made.
    bool twinPending = false;
    DriveRecord record;
};

class DriveScan {
  public:
    // Starts probing `candidates` (volume names in scan order). `disks` must outlive the scan;
    // its OpenVolume is called from the workers.
    DriveScan(platform::DiskIdentity& disks, std::vector<std::string> candidates,
              std::size_t workers = kScanWorkers);
    // Waits for the probes still running: a request in flight cannot be called back.
    ~DriveScan();
    DriveScan(const DriveScan&) = delete;
    DriveScan& operator=(const DriveScan&) = delete;

    const std::string& Candidate(std::size_t index) const { return names_[index]; }
    // Finished results in candidate order; nothing for a candidate still being probed.
    std::vector<std::optional<ProbeResult>> Results() const;
    bool Finished() const;
    void Wait() const;
    // Candidates finished so far, and those whose volume opened (the drives being probed).
    std::size_t FinishedCount() const;
    std::size_t OpenedCount() const;

  private:
    void Work();
    void Probe(std::size_t index);
    // Waits until every candidate before `index` is identified (or failed); true when one of
    // them is a unit of the same device as `record`.
    bool EarlierUnitOfDevice(std::size_t index, const DriveRecord& record);
    // Waits likewise; the number of earlier candidates identified as drives.
    std::size_t EarlierIdentified(std::size_t index);
    void Finish(std::size_t index, ProbeResult result);

    platform::DiskIdentity& disks_;
    const std::vector<std::string> names_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::size_t next_ = 0;
    std::size_t finished_ = 0;
    std::size_t opened_ = 0;
    std::vector<std::optional<DriveRecord>> identified_;  // after the first half, while probing
    std::vector<bool> identifyDone_;
    std::vector<std::optional<ProbeResult>> results_;
    std::vector<std::thread> workers_;
};

}  // namespace quenview
