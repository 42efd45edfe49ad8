#include "sim/faults.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {

constexpr const char* kNames[] = {"Inquiry",        "TestUnitReady",   "ReadCapacity",
                                  "ReadLBASectors", "ReadXdata",       "WriteXdata",
                                  "ReadSpace2",     "ReadCodeMemory",  "ViewerStatusFD02",
                                  "TurnOnISP2",     "CheckBlock",      "SetHideAutoRun",
                                  "GetChipID",      "DualDetect",      "ISPControl",
                                  "TurnOffISP",     "PrepareCodeLoad", "NOR_RID",
                                  "NOR_Erase",      "NOR_Write",       "TurnOnISP",
                                  "GetPortStatus",  "WriteFIFO",       "SetWriteProtect",
                                  "GetPhyInquiry",  "ViewerStatusF3",  "ReportStatus",
                                  "ReadPHYSectors", "ReadRedundant",   "WritePHYSectors",
                                  "MarkBadBlock",   "Login",           "PHYEraseWithReturn",
                                  "LTTCommand",     "SDRead",          "SDWrite",
                                  "VendorWriteTest"};

FaultRule Named(FaultKind kind, const std::string& command, std::uint32_t nth) {
    FaultRule r{};
    r.kind = kind;
    std::strncpy(r.command, command.c_str(), sizeof r.command - 1);
    r.nth = std::max<std::uint32_t>(nth, 1);
    return r;
}

}  // namespace

bool IsKnownCommandName(const std::string& name) {
    return name == kAnyRequest || std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

void RecordFiredRequest(FaultRule& rule, std::string_view name) {
    // `address` means nothing to a request rule: it keeps the request's place in the name table.
    const auto* at = std::find(std::begin(kNames), std::end(kNames), name);
    rule.address = at == std::end(kNames) ? 0 : static_cast<std::uint32_t>(at - std::begin(kNames)) + 1;
}

std::string_view FiredRequestName(const FaultRule& rule) {
    const bool request = rule.kind == FaultKind::PlatformFailure || rule.kind == FaultKind::CheckCondition;
    if (!request || rule.fired == 0 || rule.address == 0 || rule.address > std::size(kNames)) {
        return {};
    }
    return kNames[rule.address - 1];
}

bool RuleNamesRequest(const FaultRule& rule, std::string_view name) {
    const std::string_view named(rule.command, strnlen(rule.command, sizeof rule.command));
    return named == kAnyRequest || named == name;
}

void CountAgainstRequestLimit(MediaRecord& media) {
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(media.faultCount, kMaxFaults); ++i) {
        FaultRule& f = media.faults[i];
        if (f.kind != FaultKind::RequestLimit || ++f.seen <= f.nth) {
            continue;
        }
        // The program has gone far past anything the command needs: pull the plug on it, the way
        // a bench operator would, so a runaway loop cannot hold the bench.
        f.fired = 1;
        std::fprintf(stderr, "\ndrivesim: more than %u requests; the program was stopped\n",
                     static_cast<unsigned>(f.nth));
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(kRequestLimitExitStatus);
    }
}

bool AddFault(MediaRecord& media, const FaultRule& rule, std::string& error) {
    if ((rule.kind == FaultKind::PlatformFailure || rule.kind == FaultKind::CheckCondition ||
         rule.kind == FaultKind::Hang) &&
        !IsKnownCommandName(rule.command)) {
        error = std::string("unknown request name '") + rule.command + "'";
        return false;
    }
    if (media.faultCount >= static_cast<std::uint32_t>(kMaxFaults)) {
        error = "the drive already has " + std::to_string(kMaxFaults) + " faults; clear them first";
        return false;
    }
    media.faults[media.faultCount++] = rule;
    return true;
}

void ClearFaults(MediaRecord& media) {
    std::memset(media.faults, 0, sizeof media.faults);
    media.faultCount = 0;
    media.notReadyLeft = 0;
    media.removeAfter = 0;
    media.removed = 0;
}

FaultRule HangFault(const std::string& command, std::uint32_t nth) {
    return Named(FaultKind::Hang, command, nth);
}

FaultRule PlatformFault(const std::string& command, std::uint32_t nth, std::uint32_t errorCode) {
    FaultRule r = Named(FaultKind::PlatformFailure, command, nth);
    r.errorCode = errorCode;
    return r;
}

FaultRule CheckFault(const std::string& command, std::uint32_t nth, std::uint8_t key, std::uint8_t asc,
                     std::uint8_t ascq) {
    FaultRule r = Named(FaultKind::CheckCondition, command, nth);
    r.sense[0] = key;
    r.sense[1] = asc;
    r.sense[2] = ascq;
    return r;
}

FaultRule BlockFault(FaultKind kind, std::uint32_t block) {
    FaultRule r{};
    r.kind = kind;
    r.block = block;
    return r;
}

FaultRule RequestLimitFault(std::uint32_t limit) {
    FaultRule r{};
    r.kind = FaultKind::RequestLimit;
    r.nth = limit;
    return r;
}

FaultRule BitFlipFault(std::uint32_t sector, std::uint32_t offset, std::uint8_t mask) {
    FaultRule r{};
    r.kind = FaultKind::BitFlip;
    r.address = sector;
    r.offset = offset;
    r.mask = mask;
    return r;
}

}  // namespace sim
