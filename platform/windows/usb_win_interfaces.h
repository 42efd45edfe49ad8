#pragma once
// Present device interfaces of one class: their paths and device nodes, as SetupAPI lists them.
#include <windows.h>
// needs windows.h first
#include <cfgmgr32.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::windows_host {

std::vector<std::pair<std::wstring, DEVINST>> ListInterfaces(const GUID& guid, std::uint32_t limit);
const GUID& HostControllerInterfaceGuid();

}  // namespace platform::windows_host
