#include "tamflash/records/login_response.h"

#include <algorithm>

namespace tamflash::records {

LoginResponse ComputeLoginResponse(std::span<const std::uint8_t, devcmd::kLoginChallengeBytes> challenge,
                                   std::uint8_t codeIndex, const devcmd::DeviceSettings& settings) {
    const auto& table = settings.loginTable;
    LoginResponse response{};
    // Source index < 21: a challenge byte; 21 + k: response byte k as computed so far.
    auto source = [&](std::uint8_t index) -> std::uint8_t {
        if (index < devcmd::kLoginChallengeBytes) {
            return challenge[index];
        }
        const std::size_t k = index - static_cast<std::size_t>(devcmd::kLoginChallengeBytes);
        return k < response.size() ? response[k] : 0;
    };
    for (std::size_t r = 0; r < response.size(); ++r) {
        const auto& triple = settings.loginPlan[r];
        response[r] = static_cast<std::uint8_t>(table[source(triple[0])] + table[source(triple[1])] -
                                                table[source(triple[2])]);
    }
    // Whitening of bytes 0-20; byte 21 stays as mixed.
    for (std::size_t i = 0; i < static_cast<std::size_t>(devcmd::kLoginChallengeBytes); ++i) {
        response[i] = static_cast<std::uint8_t>(response[i] + table[(codeIndex + i) & 0xFF]);
    }
    return response;
}

void ComputeLoginResponse(devcmd::OutputSink& out, std::span<std::uint8_t> readBuffer,
                          std::span<const std::uint8_t> writeBuffer, const devcmd::DeviceSettings& settings) {
    if (readBuffer.data() == nullptr || readBuffer.size() < kLoginResponseArea ||
        writeBuffer.data() == nullptr ||
        writeBuffer.size() < static_cast<std::size_t>(devcmd::kLoginChallengeBytes)) {
        out.Write("\nLogin response not computed: transfer buffers too small\n");
        return;
    }
    const std::uint8_t codeIndex = readBuffer[kLoginCodeIndexOffset];
    out.Printf("\nM51_CCode=%x", codeIndex);
    std::fill_n(readBuffer.data(), kLoginResponseArea, 0);
    const auto challenge = writeBuffer.first<devcmd::kLoginChallengeBytes>();
    const LoginResponse response = ComputeLoginResponse(challenge, codeIndex, settings);
    std::copy(response.begin(), response.end(), readBuffer.data());
}

std::uint8_t LoginCheckByte(std::span<const std::uint8_t, devcmd::kXdataPage - 1> bytes,
                            std::uint8_t addend) {
    unsigned sum = addend;
    for (const std::uint8_t b : bytes) {
        sum += b;
    }
    return static_cast<std::uint8_t>(sum);
}

}  // namespace tamflash::records
