#include "sim/login_check.h"

namespace sim {

bool ChallengeCheckByteValid(std::span<const std::uint8_t, kChallengeAreaSize> area, const DriveKeys& keys) {
    std::uint8_t sum = keys.loginCheckAddend;
    for (std::size_t i = 0; i + 1 < area.size(); ++i) {
        sum = static_cast<std::uint8_t>(sum + area[i]);
    }
    return area[area.size() - 1] == sum;
}

std::array<std::uint8_t, kLoginAnswerSize> ExpectedLoginAnswer(
    std::span<const std::uint8_t, kLoginChallengeSize> challenge, std::uint8_t codeIndex,
    const DriveKeys& keys) {
    // Sources 0-20 are the challenge, 21 on the answer bytes as they are computed.
    std::array<std::uint8_t, kLoginChallengeSize + kLoginAnswerSize> bytes{};
    for (int i = 0; i < kLoginChallengeSize; ++i) {
        bytes[static_cast<std::size_t>(i)] = challenge[static_cast<std::size_t>(i)];
    }
    const auto& table = keys.loginTable;
    for (int n = 0; n < kLoginAnswerSize; ++n) {
        const auto& t = keys.loginPlan[static_cast<std::size_t>(n)];
        bytes[static_cast<std::size_t>(kLoginChallengeSize + n)] =
            static_cast<std::uint8_t>(table[bytes[t[0]]] + table[bytes[t[1]]] - table[bytes[t[2]]]);
    }
    std::array<std::uint8_t, kLoginAnswerSize> answer{};
    for (int n = 0; n < kLoginAnswerSize; ++n) {
        answer[static_cast<std::size_t>(n)] = bytes[static_cast<std::size_t>(kLoginChallengeSize + n)];
    }
    for (int i = 0; i < kLoginChallengeSize; ++i) {
        answer[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
            answer[static_cast<std::size_t>(i)] + table[static_cast<std::uint8_t>(codeIndex + i)]);
    }
    return answer;
}

}  // namespace sim
