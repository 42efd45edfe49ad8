// The tests' reading of a request and the bench's own agree on every row of the command table:
// a test that names a request and a fault rule that names it mean the same one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcmd/command_table.h"
#include "sim/controller.h"
#include "tests/support/request_names.h"

namespace {

TEST(RequestNames, TestsAndBenchReadEveryRowOfTheTableAlike) {
    for (const devcmd::CommandRow& row : devcmd::CommandTable()) {
        std::vector<std::uint8_t> cdb(row.cdb, row.cdb + row.cdbLength);
        if (row.cmd == devcmd::Cmd::VendorWriteTest) {
            cdb[0] = 0xAA;  // the caller's operation code; "-test" sends this one
        }
        if (row.cmd == devcmd::Cmd::GetChipID) {
            cdb[1] = 0x10;  // set by the routine (0x18 for the first firmware generation)
        }
        std::string name = row.name;
        if (const auto at = name.find(" (viewer)"); at != std::string::npos) {
            name.erase(at);
        }
        EXPECT_EQ(testsupport::RequestName(cdb), name) << row.name;
        EXPECT_EQ(testsupport::RequestName(cdb), sim::CommandName(cdb)) << row.name;
    }
}

TEST(RequestNames, TheLineTellsRequestsOfOneCommandApart) {
    struct Case {
        std::vector<std::uint8_t> cdb;
        const char* line;
    };
    const Case cases[] = {
        {{0xFD, 0x00, 0x00, 0x10, 0x71, 0, 0x01, 0, 0x01, 0}, "ReadXdata 11071"},
        {{0xFD, 0x00, 0x01, 0x41, 0x61, 0x5A, 0x03, 0, 0x01, 0, 0, 0}, "WriteXdata 4161"},
        {{0xF8, 0x00, 0x00, 0x00, 0x01, 0x40, 0, 0, 4, 0}, "ReadPHYSectors 140 4"},
        {{0xFE, 0x00, 0x00, 0x00, 0x00, 0x80, 0, 0, 0, 0}, "PHYEraseWithReturn 80"},
        {{0xFD, 0x13, 0x01, 0x00}, "TurnOffISP"},
        {{0xFD, 0x13, 0x03, 0x10}, "ISPControl 3 10"},
        {{0xE0, 0x02, 0, 0, 0x01, 0x00, 0, 0, 1, 1}, "SDWrite 100 unit 1"},
        {{0xFC, 0, 0, 0, 0, 0, 0, 2, 2, 0}, "Login 2"},
        {{0x77, 0x01, 0x02}, "Unknown 77 01 02"},
    };
    for (const Case& c : cases) {
        testsupport::SentRequest r;
        r.cdb = c.cdb;
        EXPECT_EQ(testsupport::RequestLine(r), c.line);
    }
}

}  // namespace
