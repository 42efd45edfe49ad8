// The bench's volume provider: a drive letter of the bench directory named by DRIVESIM_BENCH.
// Every request runs under the drive's own lock, so programs working on different drives never
// wait on each other and two programs on one drive take turns request by request.
#include "sim/transport/sim_volume.h"

#include <cerrno>
#include <string>

#include "sim/bench.h"
#include "sim/drive_volume.h"
#include "sim/machine/machine_model.h"
#include "sim/os/lock_file.h"

namespace sim::transport {

using namespace platform;

namespace {

class BenchVolume : public Volume {
  public:
    BenchVolume(std::unique_ptr<::sim::Drive> drive, std::unique_ptr<::sim::os::LockFile> lock,
                std::uint8_t unit)
        : drive_(std::move(drive)), lock_(std::move(lock)), unit_(unit) {}
    // Closing the drive releases the storage of the blocks it erased: under the lock, or a
    // program writing into those blocks meanwhile would lose its data.
    ~BenchVolume() override {
        std::uint32_t error = 0;
        const bool locked = lock_->Lock(error);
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
        const IoResult result = ::sim::SendToDrive(*drive_, unit_, kind, record, data);
        lock_->Unlock();
        return result;
    }

  private:
    std::unique_ptr<::sim::Drive> drive_;
    std::unique_ptr<::sim::os::LockFile> lock_;
    std::uint8_t unit_;
};

// "f:", "F:", "f" or "\\.\f:" name drive F.
char LetterOf(std::string_view name) {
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
    const char letter = LetterOf(name);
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

OpenResult OpenBenchVolume(std::string_view benchDir, std::string_view name) {
    const std::filesystem::path bench(benchDir);
    const char letter = LetterOf(name);
    std::string error;
    const auto description = ::sim::LoadBench(bench, error);
    if (letter == 0 || !description) {
        return {nullptr, ENOENT};
    }
    std::uint8_t unit = 0;
    const ::sim::BenchDriveEntry* entry = description->FindByUnitLetter(letter, &unit);
    if (entry == nullptr) {
        return {nullptr, ENOENT};
    }
    // A drive pulled out of its port has no volume.
    std::error_code ec;
    if (std::filesystem::exists(bench / ::sim::machine::kMachineFile, ec)) {
        const auto machine = ::sim::machine::LoadMachine(bench, error);
        if (machine && !::sim::machine::LetterAttached(*machine, letter)) {
            return {nullptr, ENOENT};
        }
    }
    std::uint32_t lockError = 0;
    auto lock = ::sim::os::LockFile::Open(::sim::DriveLockPath(bench, *entry), lockError);
    if (lock == nullptr) {
        return {nullptr, lockError};
    }
    // Opening a drive may set up its files: under the lock as well.
    if (!lock->Lock(lockError)) {
        return {nullptr, lockError};
    }
    auto drive = ::sim::OpenBenchDrive(bench, *entry, error);
    lock->Unlock();
    if (!drive) {
        return {nullptr, EIO};
    }
    return {std::make_unique<BenchVolume>(std::move(drive), std::move(lock), unit), 0};
}

}  // namespace sim::transport
