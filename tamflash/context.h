#pragma once
// The console tool's process-wide state, in one object that every command receives. Nothing of
// a run lives in globals: output, input and time come from here too, so tests drive it all.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "devcmd/device.h"
#include "devcmd/diagnostics.h"
#include "devcmd/output.h"
#include "platform/clock.h"
#include "platform/volume.h"
#include "tamflash/records/options.h"

namespace tamflash {

// The one input source of the confirmation prompts.
class InputSource {
  public:
    virtual ~InputSource() = default;
    virtual int ReadChar() = 0;  // the next character, or -1 at the end of input
};

// A transfer buffer: allocated through devcmd::AllocBuffer, replaced (never freed) by commands.
struct Buffer {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::uint8_t& operator[](std::size_t i) { return data[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return data[i]; }
    std::span<std::uint8_t> span() { return {data, size}; }
};

// What the start-up identification found, and the answer to the question before writing.
struct WriteCheck {
    bool familyDrive = true;  // until the start-up INQUIRY says otherwise
    std::string found;        // vendor and product as the device named them
    bool answered = false;
    bool allowed = false;
};

// How the command ended, for the exit status (run.h). A run starts undecided and ends as a
// failure unless its command reached its success line (for a reading command: printed its
// readout), so a failure path without a mark can never pass a drive. A failed step marked after
// the success line still fails the run; a refusal outweighs both.
enum class Refusal { None, NotFamily, DriveHeld };
struct Verdict {
    bool succeeded = false;
    bool failed = false;
    Refusal refusal = Refusal::None;
};

struct Context {
    Context(devcmd::OutputSink& o, InputSource& i, platform::Clock& c) : out(o), in(i), clock(c) {
        dev.out = &out;
    }

    devcmd::OutputSink& out;
    InputSource& in;
    platform::Clock& clock;

    std::vector<std::string> words;  // word 0 the program, 1 the drive, 2 the switch, 3-5 values
    std::size_t WordCount() const { return words.size(); }
    const std::string& Switch() const { return words.at(2); }
    bool SwitchHas(const char* text) const {
        return words.size() > 2 && words[2].find(text) != std::string::npos;
    }

    std::unique_ptr<platform::Volume> volume;  // DeviceHandle; dev.volume points at it
    devcmd::Device dev;                        // records, sectorSize, bFW_Version, bMaker07

    WriteCheck writeCheck;
    Verdict verdict;
    void Succeed() { verdict.succeeded = true; }  // beside the command's success line or readout
    void Fail() { verdict.failed = true; }        // beside a give-up line or a failed step
    void Refuse(Refusal why) { verdict.refusal = why; }
    void Conclude(bool succeeded) { succeeded ? Succeed() : Fail(); }
    // For the commands that send requests without judging each: their readout counts only when
    // every request of the command was answered.
    void SucceedIfAnswered() { Conclude(dev.failedRequests == 0); }

    Buffer WriteBuffer;
    Buffer ReadBuffer;
    Buffer VerifyBuffer;

    std::uint32_t StartAddr = 0;
    std::uint16_t SectorNumber = 1;  // 1 until a command sets it
    std::uint32_t Code_Addr = 0;
    std::array<std::uint16_t, 16> ZCodeBlock{};
    std::uint8_t Chkblk_mode = 0;
    bool bBigBlk = false;
    std::array<std::uint8_t, 5> chipId{};  // maker code, device code, bytes 2-4 of the last ID read

    records::OptionOverrides overrides;
    records::RevertValues revert;
    std::array<std::uint8_t, 512> InfoBlock{};
    std::array<std::uint8_t, 1024> ZoneBLKNUM{};  // room for 512 entries; 128 are written
    std::array<std::uint8_t, 512> CardInfoBlock{};

    // Replaces a buffer with a fresh one of `size` bytes (alignment request 4). The old one is
    // not released: a run executes one command only. The new buffer comes cleared, so a request
    // that fails never leaves heap contents to be read as a reply, sent or dumped.
    void Reallocate(Buffer& buffer, std::size_t size) {
        buffer.data = devcmd::AllocBuffer(out, size, 4);
        buffer.size = size;
    }
};

}  // namespace tamflash
