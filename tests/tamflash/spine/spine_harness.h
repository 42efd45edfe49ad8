#pragma once
// A run of the console tool against a scripted fake drive, with every command entry replaced by
// a recorder, so a test sees which entry a switch reaches and which requests were sent.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devcmd/output.h"
#include "tamflash/run.h"
#include "tests/support/console_doubles.h"
#include "tests/support/fake_volume.h"
#include "tests/support/request_names.h"

namespace spinetest {

using ScriptedInput = testsupport::ScriptedInput;
using StillClock = testsupport::StillClock;

// The INQUIRY reply of a drive: vendor, product, version strings and the two generation bytes.
// The model tag (from byte 36 to the first zero) carries the family's mark after byte 51, where
// no identification line prints it.
inline std::vector<std::uint8_t> InquiryReply(char byte43, char byte45) {
    std::string text(80, '\0');
    text.replace(8, 8, "VENDOR01");
    text.replace(16, 16, "PRODUCT NAME 123");
    text.replace(36, 4, "1.00");
    text.replace(40, 12, "ABCDEFGHIJKL");
    text.replace(52, 8, "RtffR715");
    text[43] = byte43;
    text[45] = byte45;
    return {text.begin(), text.end()};
}

// The INQUIRY reply of an ordinary disk: no model tag of the family.
inline std::vector<std::uint8_t> ForeignInquiryReply() {
    std::string text(80, '\0');
    text.replace(8, 8, "QEMU    ");
    text.replace(16, 16, "QEMU HARDDISK   ");
    text.replace(32, 4, "2.5+");
    return {text.begin(), text.end()};
}

// What the recorded command entries answer when the cascade asks whether to go on.
struct EntryResults {
    bool sdTestGoesOn = true;
    bool informationPathGoesOn = false;
    bool norFlashSucceeds = true;
    bool flashPreparationGoesOn = true;
};

class SpineRun {
  public:
    explicit SpineRun(std::string input = {}) : input_(std::move(input)), ctx(sink, input_, clock_) {
        auto volume = std::make_unique<testsupport::FakeVolume>();
        fake = volume.get();
        pendingVolume_ = std::move(volume);
        fake->responder = [this](const testsupport::SentRequest& r) { return Answer(r); };
        env.openVolume = [this](std::string_view name) {
            openedNames.emplace_back(name);
            return platform::OpenResult{std::move(pendingVolume_), 0};
        };
        env.findFile = [](std::string_view) { return std::optional<platform::FoundFile>{}; };
        RecordEntries();
    }

    int Run(std::vector<std::string> words) {
        ctx.words = std::move(words);
        return tamflash::Run(ctx, env);
    }
    int RunSwitch(const std::string& sw) { return Run({"tf", "f:", sw}); }

    std::vector<std::string> RequestNames() const {
        std::vector<std::string> names;
        for (const auto& r : fake->sent) names.push_back(testsupport::RequestLine(r));
        return names;
    }
    const std::string& Output() const { return sink.Text(); }

    // Device behaviour.
    std::vector<std::uint8_t> inquiry = InquiryReply('5', '0');
    std::vector<std::uint8_t> secondInquiry = InquiryReply('5', '0');
    bool inquiryFails = false;
    int testUnitReadyFailures = 0;
    std::uint8_t romModeByte = 0x00;
    bool romModeReadFails = false;
    EntryResults results;

    devcmd::StringSink sink;
    testsupport::FakeVolume* fake = nullptr;  // owned by the context once opened
    std::vector<std::string> openedNames;
    std::vector<std::string> entries;  // the command entries reached, in order
    tamflash::RunEnvironment env;

  private:
    testsupport::Reply Answer(const testsupport::SentRequest& r) {
        testsupport::Reply reply;
        const std::string name = testsupport::RequestName(r);
        if (name == "Inquiry" && inquiryFails) {
            reply.ok = false;
            reply.lastError = 31;
        } else if (name == "Inquiry") {
            reply.data = inquiriesAnswered_++ == 0 ? inquiry : secondInquiry;
        } else if (name == "TestUnitReady" && testUnitReadyFailures > 0) {
            --testUnitReadyFailures;
            reply.ok = false;
            reply.lastError = 31;
        } else if (name.starts_with("ReadXdata")) {
            reply.ok = !romModeReadFails;
            reply.lastError = 31;
            reply.data.assign(512, 0);
            reply.data[0] = romModeByte;
        }
        return reply;
    }

    void RecordEntries() {
        auto& c = env.commands;
        auto record = [this](const char* name) {
            return [this, name](tamflash::Context&) { entries.emplace_back(name); };
        };
        auto recordGoingOn = [this](const char* name, bool EntryResults::*result) {
            return [this, name, result](tamflash::Context&) {
                entries.emplace_back(name);
                return results.*result;
            };
        };
        c.counterMonitor = record("counterMonitor");
        c.codeMemoryCompare = record("codeMemoryCompare");
        c.xdataDump = record("xdataDump");
        c.writeFifo = record("writeFifo");
        c.loopTransferTest = record("loopTransferTest");
        c.login = record("login");
        c.timingRefresh = record("timingRefresh");
        c.readCapacity = record("readCapacity");
        c.sdTest = recordGoingOn("sdTest", &EntryResults::sdTestGoesOn);
        c.checkRam = record("checkRam");
        c.repeatedRead = record("repeatedRead");
        c.autoRunAndPortStatus = record("autoRunAndPortStatus");
        c.writeProtectSwitch = record("writeProtectSwitch");
        c.dump1 = record("dump1");
        c.blockRestore = record("blockRestore");
        c.informationPath = recordGoingOn("informationPath", &EntryResults::informationPathGoesOn);
        c.norFlash = [this](tamflash::Context&, int mode) {
            entries.push_back("norFlash " + std::to_string(mode));
            return results.norFlashSucceeds;
        };
        c.flashPreparation = recordGoingOn("flashPreparation", &EntryResults::flashPreparationGoesOn);
        c.eraseRange = record("eraseRange");
        c.revert = record("revert");
        c.checkBlocks = record("checkBlocks");
        c.firmwareWrite = record("firmwareWrite");
        c.fill128k = record("fill128k");
        c.chkSum = record("chkSum");
    }

    ScriptedInput input_;
    StillClock clock_;
    std::unique_ptr<platform::Volume> pendingVolume_;
    int inquiriesAnswered_ = 0;

  public:
    tamflash::Context ctx;
};

}  // namespace spinetest
