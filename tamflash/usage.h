#pragma once
// The usage text, printed when the command line names no switch.
#include <optional>
#include <string_view>

#include "devcmd/output.h"
#include "platform/file_search.h"

namespace tamflash {

// The firmware image whose name and time the first usage line shows.
inline constexpr std::string_view kUsageImageName = "ur.bin";

// `image` is the result of the directory search for kUsageImageName in the working directory.
void PrintUsage(devcmd::OutputSink& out, const char* programName,
                const std::optional<platform::FoundFile>& image);

}  // namespace tamflash
