#pragma once
// Console diagnostics of the console tool: the failure report of a request, the system error
// text, the SCSI status with its sense bytes, the hex dump and the buffer allocator.
#include <cstddef>
#include <cstdint>

#include "devcmd/output.h"
#include "platform/volume.h"

namespace devcmd {

// `record` is a buffered or a direct record (both keep ScsiStatus at 2, SenseInfoLength at 7
// and the sense area at 48).
void ReportIoResult(OutputSink& out, const platform::IoResult& io, const std::uint8_t* record);
void PrintSystemError(OutputSink& out, std::uint32_t code);
void PrintScsiStatus(OutputSink& out, const std::uint8_t* record);
void HexDump(OutputSink& out, const std::uint8_t* data, std::size_t length);

// A zeroed buffer of at least `size` usable bytes whose address has the bits of `mask` cleared.
// Never freed. Ends the program with status 1 when memory runs out.
std::uint8_t* AllocBuffer(OutputSink& out, std::size_t size, std::size_t mask);

}  // namespace devcmd
