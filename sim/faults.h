#pragma once
// Fault injection and the audit mark of a bench drive, kept in the drive's state until cleared.
#include <cstdint>
#include <string>

#include "sim/controller_state.h"

namespace sim {

// Adds a rule; false with a message when the table is full or the rule is malformed.
bool AddFault(MediaRecord& media, const FaultRule& rule, std::string& error);
void ClearFaults(MediaRecord& media);

FaultRule PlatformFault(const std::string& command, std::uint32_t nth, std::uint32_t errorCode);
FaultRule CheckFault(const std::string& command, std::uint32_t nth, std::uint8_t key, std::uint8_t asc,
                     std::uint8_t ascq);
FaultRule BlockFault(FaultKind kind, std::uint32_t block);
FaultRule BitFlipFault(std::uint32_t sector, std::uint32_t offset, std::uint8_t mask);

// The request names a fault may match (the command table's names).
bool IsKnownCommandName(const std::string& name);

}  // namespace sim
