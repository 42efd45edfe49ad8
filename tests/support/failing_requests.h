#pragma once
// Makes chosen requests of a FakeVolume fail the two ways a drive fails mid-command: the platform
// call itself fails (the drive went away), or the drive answers with CHECK CONDITION.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "tests/support/fake_volume.h"

namespace testsupport {

enum class Failure { Platform, CheckCondition };

inline Reply FailedReply(Failure how) {
    Reply failed;
    if (how == Failure::Platform) {
        failed.ok = false;
        failed.lastError = 31;  // "A device attached to the system is not functioning."
    } else {
        failed.scsiStatus = 2;
        failed.sense = {0x70, 0, 0x03, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x11, 0};
    }
    return failed;
}

// From now on, every request that `fails` picks fails as `how`; every other request goes to the
// responder that was set before, or to the drive behind.
inline void FailRequestsWhere(FakeVolume& volume, std::function<bool(const SentRequest&)> fails,
                              Failure how) {
    volume.responder = [previous = volume.responder, fails = std::move(fails), how](const SentRequest& r) {
        if (fails(r)) {
            return FailedReply(how);
        }
        return previous ? previous(r) : Reply::PassOn();
    };
}

// From now on, the `nth` request (1 = the next one) whose CDB starts with `cdbPrefix` fails as
// `how`.
inline void FailRequest(FakeVolume& volume, std::vector<std::uint8_t> cdbPrefix, int nth, Failure how) {
    auto seen = std::make_shared<int>(0);
    FailRequestsWhere(
        volume,
        [prefix = std::move(cdbPrefix), nth, seen](const SentRequest& r) {
            const bool matches =
                r.cdb.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), r.cdb.begin());
            return matches && ++*seen == nth;
        },
        how);
}

}  // namespace testsupport
