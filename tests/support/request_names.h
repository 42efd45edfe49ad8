#pragma once
// The one reading of a recorded request for tests: its command name from the CDB, and a line
// with the operands tests compare. It is written from the controller's side, not from the tool's
// command table, so a wrong byte in that table shows up as a wrong name.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "tests/support/fake_volume.h"

namespace testsupport {

inline std::string RequestName(std::span<const std::uint8_t> cdb) {
    if (cdb.empty()) {
        return "";
    }
    const auto at = [&](std::size_t i) -> std::uint8_t { return i < cdb.size() ? cdb[i] : 0; };
    switch (cdb[0]) {
        case 0x00:
            return "TestUnitReady";
        case 0x03:
            return "RequestSense";
        case 0x12:
            return "Inquiry";
        case 0x25:
            return "ReadCapacity";
        case 0x28:
            return "ReadLBASectors";
        case 0x2A:
            return "WriteLBASectors";
        case 0xAA:
            return "VendorWriteTest";
        case 0xCF:
            return "LTTCommand";
        case 0xE0:
            return at(1) == 0x02 ? "SDWrite" : "SDRead";
        case 0xF1:
            return "SetWriteProtect";
        case 0xF2:
            return "GetPhyInquiry";
        case 0xF3:
            return "ViewerStatusF3";
        case 0xF6:
            return "ReportStatus";
        case 0xF8:
            return "ReadPHYSectors";
        case 0xF9:
            return "ReadRedundant";
        case 0xFA:
            return "WritePHYSectors";
        case 0xFB:
            return "MarkBadBlock";
        case 0xFC:
            return "Login";
        case 0xFE:
            return "PHYEraseWithReturn";
        case 0xFD:
            break;
        default:
            return "Unknown";
    }
    switch (at(1)) {
        case 0x00:
            switch (at(2)) {
                case 0x00:
                    return "ReadXdata";
                case 0x01:
                    return "WriteXdata";
                case 0x02:
                    return "ReadSpace2";
                case 0x04:
                    return "ReadCodeMemory";
                default:
                    return "Unknown";
            }
        case 0x02:
            return "ViewerStatusFD02";
        case 0x06:
            return at(2) == 0x07 ? "TurnOnISP2" : "CheckBlock";
        case 0x0B:
            return "SetHideAutoRun";
        case 0x10:
        case 0x18:
            return "GetChipID";
        case 0x11:
            return "DualDetect";
        case 0x13:
            return at(2) == 0x01 && at(3) == 0x00 ? "TurnOffISP" : "ISPControl";
        case 0x14:
            return "PrepareCodeLoad";
        case 0x15:
            return at(2) == 0x00 ? "NOR_RID" : at(2) == 0x01 ? "NOR_Erase" : "NOR_Write";
        case 0x16:
            return "TurnOnISP";
        case 0x17:
            return "GetPortStatus";
        case 0x19:
            return "WriteFIFO";
        default:
            return "Unknown";
    }
}

inline std::string RequestName(const SentRequest& r) {
    return RequestName(r.cdb);
}

// The name followed by what tells two requests of one command apart: addresses in hexadecimal
// (XDATA reads with their bank), sector counts, the login mode, the card unit, the ISPControl
// sub-function and value. "Unknown" requests show their first three CDB bytes.
inline std::string RequestLine(const SentRequest& r) {
    const auto& c = r.cdb;
    const auto at = [&](std::size_t i) -> unsigned { return i < c.size() ? c[i] : 0u; };
    const unsigned address32 = at(2) << 24 | at(3) << 16 | at(4) << 8 | at(5);
    const unsigned address16 = at(3) << 8 | at(4);
    const std::string name = RequestName(r);
    char text[64];
    if (name == "ReadXdata" || name == "ReadSpace2") {
        std::snprintf(text, sizeof text, "%s %X", name.c_str(), at(6) << 16 | address16);
    } else if (name == "WriteXdata" || name == "ReadCodeMemory" || name == "NOR_Write" ||
               name == "WriteFIFO") {
        std::snprintf(text, sizeof text, "%s %X", name.c_str(), address16);
    } else if (name == "ReadPHYSectors" || name == "WritePHYSectors" || name == "ReadLBASectors") {
        std::snprintf(text, sizeof text, "%s %X %u", name.c_str(), address32, at(8));
    } else if (name == "PHYEraseWithReturn" || name == "MarkBadBlock" || name == "ReadRedundant") {
        std::snprintf(text, sizeof text, "%s %X", name.c_str(), address32);
    } else if (name == "Login") {
        std::snprintf(text, sizeof text, "Login %u", at(7));
    } else if (name == "SDRead" || name == "SDWrite") {
        std::snprintf(text, sizeof text, "%s %X unit %u", name.c_str(), address32, at(9));
    } else if (name == "ISPControl") {
        std::snprintf(text, sizeof text, "ISPControl %X %X", at(2), at(3));
    } else if (name == "Unknown") {
        std::snprintf(text, sizeof text, "Unknown %02X %02X %02X", at(0), at(1), at(2));
    } else {
        return name;
    }
    return text;
}

}  // namespace testsupport
