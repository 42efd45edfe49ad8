#pragma once
// Fault injection and the audit mark of a bench drive, kept in the drive's state until cleared.
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/controller_state.h"

namespace sim {

// The request name of a rule that matches every request: "the Nth request" then counts them all.
inline constexpr char kAnyRequest[] = "*";

// How a program stopped by the request limit ends, as `timeout` ends a program it stops.
inline constexpr int kRequestLimitExitStatus = 124;

// Adds a rule; false with a message when the table is full or the rule is malformed.
bool AddFault(MediaRecord& media, const FaultRule& rule, std::string& error);
void ClearFaults(MediaRecord& media);

FaultRule PlatformFault(const std::string& command, std::uint32_t nth, std::uint32_t errorCode);
FaultRule CheckFault(const std::string& command, std::uint32_t nth, std::uint8_t key, std::uint8_t asc,
                     std::uint8_t ascq);
FaultRule BlockFault(FaultKind kind, std::uint32_t block);
FaultRule BitFlipFault(std::uint32_t sector, std::uint32_t offset, std::uint8_t mask);
// The Nth request `command` (or any, "*") never gets an answer: the drive hangs mid-request.
FaultRule HangFault(const std::string& command, std::uint32_t nth);
// A watchdog for runaway programs: the request after the `limit`th ends the sending process.
FaultRule RequestLimitFault(std::uint32_t limit);

// True when a platform or CHECK CONDITION rule names this request (or any request).
bool RuleNamesRequest(const FaultRule& rule, std::string_view name);

// Counts one request against the request limits; stops the process (with a line on the error
// stream and kRequestLimitExitStatus) when one is exceeded.
void CountAgainstRequestLimit(MediaRecord& media);

// The request names a fault may match (the command table's names, or kAnyRequest).
bool IsKnownCommandName(const std::string& name);

// A platform or CHECK CONDITION rule that fired keeps the name of the request it answered (for
// a "*" rule, which request that was); "" before it fires.
void RecordFiredRequest(FaultRule& rule, std::string_view name);
std::string_view FiredRequestName(const FaultRule& rule);

}  // namespace sim
