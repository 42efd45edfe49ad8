#include "tamflash/firmware/firmware_images.h"

#include "tamflash/records/info_block_layout.h"

namespace tamflash {

namespace {

// "-winfo" images. "ur.bin" and "cust.bin" open quietly in the check pass; four files have
// fixed not-opened messages of their own.
constexpr FirmwareImage kUr{"ur.bin", nullptr, "The file 'ur.bin' was not opened\n", false};
constexpr FirmwareImage kCust{"cust.bin", "The file 'cust.bin' was not opened\n",
                              "The file 'cust.bin' was not opened\n", false};
constexpr FirmwareImage kCusin1{"cusin1.bin", nullptr, nullptr, true};
constexpr FirmwareImage kCusin{"cusin.bin", nullptr, nullptr, true};
constexpr FirmwareImage kCus2Maker{"cus2.bin", "The file 'cus2.bin' was not opened\n",
                                   "The file 'cus2.bin' was not opened\n", true};
constexpr FirmwareImage kCus2Select{"cus2.bin", nullptr, nullptr, true};
constexpr FirmwareImage kCus1{"cus1.bin", nullptr, nullptr, true};
constexpr FirmwareImage kCus5{"cus5.bin", "The file 'cus5.bin' was not opened\n",
                              "The file 'cus5.bin' was not opened\n", true};
constexpr FirmwareImage kCus{"cus.bin", "The file 'cus.bin' was not opened\n",
                             "The file 'cus.bin' was not opened\n", true};

// "-wisp" images.
constexpr FirmwareImage kUsin1{"usin1.bin", nullptr, nullptr, true};
constexpr FirmwareImage kUsin{"usin.bin", nullptr, nullptr, true};
constexpr FirmwareImage kUs2{"us2.bin", nullptr, nullptr, true};
constexpr FirmwareImage kUsUr{"ur.bin", nullptr, nullptr, true};
constexpr FirmwareImage kUs1{"us1.bin", nullptr, nullptr, true};
constexpr FirmwareImage kUs{"us.bin", nullptr, nullptr, true};
constexpr FirmwareImage kUst{"ust.bin", nullptr, nullptr, true};

constexpr std::uint8_t kMaker45 = 0x45;
constexpr std::uint8_t kMakerEC = 0xEC;
constexpr unsigned kPlaneBits = 0x0C;    // chip ID byte 2 bits 2-3; dual-detect bits 2-3
constexpr unsigned kMaker45Bits = 0x03;  // chip ID byte 2 bits 0-1
constexpr unsigned kCellBits = 0x03;     // chip ID byte 3 bits 0-1
constexpr unsigned kCellCodeCus5 = 2;
constexpr unsigned kMlcAttribute = 0x10;
constexpr unsigned kMaker07ModelNibble = 7;

}  // namespace

const FirmwareImage& ChooseWinfoImage(const WinfoImageInputs& in) {
    const auto& id = in.chipId;
    const bool interleave = in.interleaveK8G == 1 || in.interleaveW8G == 1;
    if (in.maker07) {
        return kUr;
    }
    if (!in.bigBlk) {
        return kCust;
    }
    if (interleave) {
        return (id[2] & kPlaneBits) != 0 ? kCusin1 : kCusin;
    }
    if (id[0] == kMaker45 && (id[2] & kMaker45Bits) != 0) {
        return kCus2Maker;
    }
    if (in.fwSelect == kFwSelectSecondImage) {
        return kCus2Select;
    }
    if ((id[2] & kPlaneBits) != 0) {
        return kCus1;
    }
    if (id[0] == kMakerEC && (id[3] & kCellBits) == kCellCodeCus5) {
        return kCus5;
    }
    return kCus;
}

const FirmwareImage& ChooseWispImage(const WispImageInputs& in) {
    const bool mlc = (in.attribute & kMlcAttribute) != 0;
    if ((in.dualDetect & kPlaneBits) != 0) {
        return mlc ? kUsin1 : kUsin;
    }
    if (in.fwSelect == kFwSelectSecondImage) {
        return kUs2;
    }
    if ((in.model >> 4) == kMaker07ModelNibble) {
        return kUsUr;
    }
    if (mlc) {
        return kUs1;
    }
    if ((in.attribute & records::info::kSectorCodeMask) == records::info::kSectorCode2048) {
        return kUs;
    }
    return kUst;
}

}  // namespace tamflash
