#pragma once
// What the test host can hold. The Windows tests run under wine, which maps no writable view
// larger than the machine's memory: a 64 GiB drive cannot be opened there, on real Windows it can.
#include <string_view>

namespace testsupport {

inline bool HostMapsFlashProfile(std::string_view profile) {
#ifdef _WIN32
    return profile != "mlc8k-64g";
#else
    (void)profile;
    return true;
#endif
}

}  // namespace testsupport
