// The bench's volume provider: a drive letter of the bench directory named by DRIVESIM_BENCH.
// Every request runs under the drive's own lock, so programs working on different drives never
// wait on each other and two programs on one drive take turns request by request. A bench that
// keeps time makes each request last its modelled time under that same lock and nothing wider,
// so drives overlap as real ones do.
#include "sim/transport/sim_volume.h"

#include <cerrno>
#include <string>

#include "platform/system_error.h"
#include "sim/bench.h"
#include "sim/drive_volume.h"
#include "sim/machine/machine_model.h"
#include "sim/os/lock_file.h"
#include "sim/request_pacer.h"

namespace sim::transport {

using namespace platform;

namespace {

class BenchVolume : public Volume {
  public:
    BenchVolume(std::unique_ptr<::sim::Drive> drive, std::unique_ptr<::sim::os::LockFile> lock,
                std::uint8_t unit, ::sim::TimingMode timing, Clock& clock)
        : drive_(std::move(drive)), lock_(std::move(lock)), unit_(unit), timing_(timing), pacer_(clock) {}
    // Closing the drive releases the storage of the blocks it erased: under the lock, or a
    // program writing into those blocks meanwhile would lose its data. The last requests' wait
    // the pacer kept back is spent first, under the lock like every wait.
    ~BenchVolume() override {
        std::uint32_t error = 0;
        const bool locked = lock_->Lock(error);
        pacer_.Settle();
        drive_.reset();
        if (locked) {
            lock_->Unlock();
        }
    }

    IoResult Send(RecordKind kind, std::uint8_t* record, std::uint8_t* data) override {
        std::uint32_t error = 0;
        if (!lock_->Lock(error)) {
            return {false, 0, error};
        }
        const std::uint64_t startUs = timing_.kind == ::sim::TimingMode::Kind::Off ? 0 : pacer_.StartUs();
        std::uint64_t modelledNs = 0;
        const IoResult result = ::sim::SendToDrive(*drive_, unit_, kind, record, data, &modelledNs);
        pacer_.Finish(startUs, timing_.WallNs(modelledNs) / 1000);
        lock_->Unlock();
        return result;
    }

  private:
    std::unique_ptr<::sim::Drive> drive_;
    std::unique_ptr<::sim::os::LockFile> lock_;
    std::uint8_t unit_;
    ::sim::TimingMode timing_;
    ::sim::RequestPacer pacer_;
};

std::string TrimmedLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// "f:", "F:", "f" or "\\.\f:" name drive F.
char LetterOfVolumeName(std::string_view name) {
    if (name.starts_with("\\\\.\\")) {
        name.remove_prefix(4);
    }
    if (name.ends_with(':')) {
        name.remove_suffix(1);
    }
    return name.size() == 1 ? ::sim::NormalizeLetter(name[0]) : 0;
}

class BenchWriterLock : public DriveLock {
  public:
    explicit BenchWriterLock(std::unique_ptr<::sim::os::LockFile> file) : file_(std::move(file)) {}
    ~BenchWriterLock() override { file_->Unlock(); }

  private:
    std::unique_ptr<::sim::os::LockFile> file_;
};

}  // namespace

DriveLockResult LockBenchDrive(std::string_view benchDir, std::string_view name) {
    DriveLockResult result;
    const std::filesystem::path bench(benchDir);
    const char letter = LetterOfVolumeName(name);
    std::string error;
    const auto description = ::sim::LoadBench(bench, error);
    const ::sim::BenchDriveEntry* entry = nullptr;
    std::uint8_t unit = 0;
    if (letter != 0 && description) {
        entry = description->FindByUnitLetter(letter, &unit);
    }
    if (entry == nullptr) {
        result.error = ENOENT;
        return result;
    }
    auto file = ::sim::os::LockFile::Open(::sim::DriveLockPath(bench, *entry).parent_path() / "writer.lock",
                                          result.error);
    if (file == nullptr) {
        return result;
    }
    if (!file->TryLock(result.heldElsewhere, result.error)) {
        return result;
    }
    result.lock = std::make_unique<BenchWriterLock>(std::move(file));
    return result;
}

OpenResult OpenBenchVolume(std::string_view benchDir, std::string_view name, Clock& clock) {
    const std::filesystem::path bench(benchDir);
    const char letter = LetterOfVolumeName(name);
    std::string error;
    const auto description = ::sim::LoadBench(bench, error);
    if (!description) {
        return {nullptr, ENOENT, error};  // not a missing drive: the folder is no bench
    }
    if (letter == 0) {
        return {nullptr, ENOENT};
    }
    std::uint8_t unit = 0;
    const ::sim::BenchDriveEntry* entry = description->FindByUnitLetter(letter, &unit);
    if (entry == nullptr) {
        return {nullptr, ENOENT};
    }
    // A drive pulled out of its port has no volume.
    std::error_code ec;
    ::sim::TimingMode timing;
    ::sim::LinkSpeed speed = ::sim::LinkSpeed::High;
    if (std::filesystem::exists(bench / ::sim::machine::kMachineFile, ec)) {
        const auto machine = ::sim::machine::LoadMachine(bench, error);
        if (machine && !::sim::machine::LetterAttached(*machine, letter)) {
            return {nullptr, ENOENT};
        }
        if (machine) {
            timing = machine->timing;
            speed = ::sim::machine::LinkSpeedOf(*machine, entry->letter);
        }
    }
    // A bench the user may read but not write fails here: say which file and why.
    const std::filesystem::path lockPath = ::sim::DriveLockPath(bench, *entry);
    auto lockFailed = [&](std::uint32_t code) {
        const std::string reason = LookUpSystemError(code).text.value_or("error " + std::to_string(code));
        return OpenResult{nullptr, code, lockPath.string() + ": " + TrimmedLine(reason)};
    };
    std::uint32_t lockError = 0;
    auto lock = ::sim::os::LockFile::Open(lockPath, lockError);
    if (lock == nullptr) {
        return lockFailed(lockError);
    }
    // Opening a drive may set up its files: under the lock as well.
    if (!lock->Lock(lockError)) {
        return lockFailed(lockError);
    }
    auto drive = ::sim::OpenBenchDrive(bench, *entry, error);
    lock->Unlock();
    if (!drive) {
        return {nullptr, EIO, error};
    }
    drive->SetLinkSpeed(speed);
    return {std::make_unique<BenchVolume>(std::move(drive), std::move(lock), unit, timing, clock), 0};
}

}  // namespace sim::transport
