#include "tests/e2e/fault_sweep/sweep_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "devcmd/byte_order.h"

namespace sweep {

namespace {

constexpr std::size_t kCodeBankOffset = 0xB0;
constexpr std::size_t kCodeBankEntries = 12;  // image offsets 0x4000-0xFFFF in 4 KiB pieces
constexpr std::size_t kCodeStart = 0x4000;
constexpr std::size_t kPiece = 0x1000;
constexpr std::size_t kFlashTimingOffset = 0x10;
constexpr std::uint8_t kRefreshedTiming = 0x55;
constexpr std::uint32_t kDumpAddress = 0x1000;  // "-dumpp 1000": a sector inside a filled block
constexpr std::uint32_t kDumpBlock = 4;         // 64 sectors per block on the sweep's flash
constexpr std::uint32_t kMarkedBlock = 0x3A5;   // the block that bad.txt lists
constexpr std::uint32_t kEraseFirst = 0x20, kEraseCount = 4;
constexpr std::uint32_t kRevertFirst = 0x3F0, kRevertEnd = 0x400;
constexpr std::uint32_t kInfoBlockB = 0x20, kCodeBlockC = 0x21;
constexpr std::uint32_t kInfoRetryBlocks = 3;  // B+1 is C; the retries go on to B+2, B+3
constexpr std::uint32_t kNorSignaturePage = 0xFE00;
constexpr std::uint32_t kBadBlockA = 0x155, kBadBlockB = 0x2A7;  // the flash's own bad blocks in "-chkblk"
constexpr std::uint32_t kDump1Unit = 0x41;                       // 512-byte unit of "-dump1"
constexpr std::uint32_t kXdataTestAddress = 0x8000;
constexpr std::uint32_t kNorEraseChecked = 0xF000;

const char* const kCodeImages[] = {"ur.bin",   "cust.bin", "cusin1.bin", "cusin.bin", "cus2.bin",
                                   "cus1.bin", "cus5.bin", "cus.bin",    "usin1.bin", "usin.bin",
                                   "us2.bin",  "us1.bin",  "us.bin",     "ust.bin"};

std::set<std::uint32_t> Range(std::uint32_t first, std::uint32_t end) {
    std::set<std::uint32_t> blocks;
    for (std::uint32_t b = first; b < end; ++b) {
        blocks.insert(b);
    }
    return blocks;
}

// The information block and the code it names, where the clean run of the command put them.
std::string InfoWithCode(const Verdict& v, std::optional<std::uint32_t> infoBlock) {
    if (!v.reading.HasInfo()) {
        return "no information block is found at power-up";
    }
    // A failed write moves the information block on by a block and tries again.
    const std::uint32_t found = v.reading.codeBlock / v.bench.Profile().maxPhySectors;
    if (infoBlock && (found < *infoBlock || found > *infoBlock + kInfoRetryBlocks)) {
        return "the information block found at power-up lies in block " + Hex(found) + ", not " +
               Hex(*infoBlock);
    }
    const std::string image = CodeImageNamedBy(v.bench, v.reading.info);
    if (image.empty() || (!v.baseline.codeImage.empty() && image != v.baseline.codeImage)) {
        return "the code bank names no complete copy of " +
               (v.baseline.codeImage.empty() ? std::string("any code image") : v.baseline.codeImage) +
               (image.empty() ? "" : " (it names " + image + ")");
    }
    return "";
}

std::string BlocksErasedOrMarked(const Verdict& v, std::uint32_t first, std::uint32_t end) {
    for (std::uint32_t b = first; b < end; ++b) {
        if (!v.bench.IsBlank(b) && !v.bench.IsMarkedBad(b)) {
            return "block " + Hex(b) + " is neither erased nor marked bad";
        }
    }
    return "";
}

std::string RevertResult(const Verdict& v) {
    const bool reportsBad = v.run.output.find("bad Block") != std::string::npos ||
                            v.run.output.find("Erase Bad block") != std::string::npos;
    for (std::uint32_t b = kRevertFirst; b < kRevertEnd; ++b) {
        if (!v.bench.IsBlank(b) && !reportsBad) {
            return "block " + Hex(b) + " was not erased after its test and no bad block was reported";
        }
    }
    return "";
}

std::string DumppResult(const Verdict& v) {
    const sim::FlashProfile& p = v.bench.Profile();
    const std::uint32_t block = kDumpAddress / p.maxLogSectors;
    for (std::uint32_t s = 0; s < p.maxPhySectors; ++s) {
        std::vector<std::uint8_t> expected = SweepBench::FilledSector(block, s, p.sectorSize);
        if (block * p.maxLogSectors + s == kDumpAddress) {
            expected[0] = 0x44;
        }
        if (v.bench.Sector(block, s) != expected) {
            return "sector " + Hex(block * p.maxLogSectors + s) + " of the rewritten block does not hold " +
                   (block * p.maxLogSectors + s == kDumpAddress ? "its dump with 44 in byte 0"
                                                                : "its old data");
        }
    }
    return "";
}

std::string RefreshResult(const Verdict& v) {
    if (!v.reading.HasInfo()) {
        return "no information block is found at power-up";
    }
    if (v.reading.codeBlock != v.baseline.reading.codeBlock) {
        return "the information block moved";
    }
    if (v.reading.info[kFlashTimingOffset] != kRefreshedTiming) {
        return "the stored flash timing is " + Hex(v.reading.info[kFlashTimingOffset]) + ", not 55";
    }
    const sim::FlashProfile& p = v.bench.Profile();
    const std::uint32_t block = v.reading.codeBlock / p.maxPhySectors;
    for (std::uint32_t s = 1; s < v.baseline.infoSectors.size(); ++s) {
        if (v.bench.Sector(block, s) != v.baseline.infoSectors[s]) {
            return "sector " + Hex(s) + " of the information block's block lost its data";
        }
    }
    return "";
}

std::string NorImageResult(const Verdict& v) {
    const std::vector<std::uint8_t> image = v.bench.ReadWorkFile("us.bin");
    const std::vector<std::uint8_t> nor = v.bench.Nor();
    const std::size_t imageEnd = std::min<std::size_t>(image.size() / 512 * 512, kNorSignaturePage);
    if (!std::equal(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(imageEnd), nor.begin())) {
        return "the NOR does not hold us.bin";
    }
    std::vector<std::uint8_t> signature(512, 0);
    const char usbd[] = {'U', 'S', 'B', 'D'};
    std::copy(std::begin(usbd), std::end(usbd), signature.end() - 4);
    if (!std::equal(signature.begin(), signature.end(), nor.begin() + kNorSignaturePage)) {
        return "the NOR's boot signature page is not as written";
    }
    if (!v.reading.norBoots) {
        return "the controller does not boot from the NOR";
    }
    return "";
}

std::string NorErasedResult(const Verdict& v) {
    const std::vector<std::uint8_t> nor = v.bench.Nor();
    const auto bad =
        std::find_if(nor.begin(), nor.begin() + kNorEraseChecked, [](std::uint8_t b) { return b != 0xFF; });
    return bad == nor.begin() + kNorEraseChecked
               ? ""
               : "NOR byte " + Hex(static_cast<std::uint32_t>(bad - nor.begin())) + " is not erased";
}

std::string CapacityResult(const Verdict& v) {
    const std::string label = "Total Capacity(Bytes) = ";
    const std::size_t at = v.run.output.find(label);
    if (at == std::string::npos) {
        return "no capacity line";
    }
    const std::uint64_t shown = std::strtoull(v.run.output.c_str() + at + label.size(), nullptr, 10);
    const std::uint64_t real = v.bench.DiskBytes();
    return shown == real
               ? ""
               : "shows " + std::to_string(shown) + " bytes; the disk holds " + std::to_string(real);
}

std::string NoInfoBlock(const Verdict& v) {
    return v.reading.HasInfo() ? "an information block is still found at power-up" : "";
}

std::string DumpRewritten(const Verdict& v) {
    const sim::FlashProfile& p = v.bench.Profile();
    const std::vector<std::uint8_t> sector =
        v.bench.Sector(kDumpAddress / p.maxLogSectors, kDumpAddress % p.maxLogSectors);
    return sector[0] == 0x44 ? "" : "the dumped sector does not start with 44";
}

std::string TimingRefreshed(const Verdict& v) {
    if (!v.reading.HasInfo()) {
        return "no information block is found at power-up";
    }
    return v.reading.info[kFlashTimingOffset] == kRefreshedTiming ? "" : "the stored flash timing is not 55";
}

// Hex numbers separated by commas, from `at` up to the first other character.
std::vector<std::uint32_t> HexList(const std::string& text, std::size_t at) {
    std::vector<std::uint32_t> values;
    while (at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]))) {
        char* end = nullptr;
        values.push_back(static_cast<std::uint32_t>(std::strtoul(text.c_str() + at, &end, 16)));
        at = static_cast<std::size_t>(end - text.c_str());
        if (at < text.size() && text[at] == ',') {
            ++at;
        }
    }
    return values;
}

std::string BlockNames(const std::set<std::uint32_t>& blocks) {
    std::string names;
    for (std::uint32_t b : blocks) {
        names += (names.empty() ? "" : ",") + Hex(b);
    }
    return "{" + names + "}";
}

// "-chkblk": every block it lists as bad is bad on the bench, "PB_bad" counts what it listed, and a
// run that reported no failure lists every bad block.
std::string BadBlockList(const Verdict& v) {
    const std::string& out = v.run.output;
    std::set<std::uint32_t> listed;
    std::size_t entries = 0;
    const std::string label = "bad Block ";
    for (std::size_t at = out.find(label); at != std::string::npos; at = out.find(label, at + 1)) {
        const std::size_t eq = out.find('=', at);
        if (eq == std::string::npos) {
            break;
        }
        for (std::uint32_t b : HexList(out, eq + 1)) {
            listed.insert(b);
            ++entries;
        }
    }
    const std::set<std::uint32_t> bad = v.bench.BadBlocks();
    for (std::uint32_t b : listed) {
        if (!bad.count(b)) {
            return "lists block " + Hex(b) + " as bad; the bench's bad blocks are " + BlockNames(bad);
        }
    }
    const std::size_t total = out.find("PB_bad=");
    if (total == std::string::npos) {
        return "";
    }
    const auto counted = std::strtoul(out.c_str() + total + 7, nullptr, 10);
    if (counted != entries) {
        return "prints PB_bad=" + std::to_string(counted) + " after listing " + std::to_string(entries);
    }
    if (!ReportsFailure(out) && listed != bad) {
        return "lists " + BlockNames(listed) + " as bad and reports no failure; the bench's bad blocks are " +
               BlockNames(bad);
    }
    return "";
}

// The k-th dump of the output against what the bench holds there.
std::string DumpsMatch(const Verdict& v, const std::function<std::vector<std::uint8_t>(std::size_t)>& truth,
                       std::size_t expected) {
    const auto dumps = HexDumps(v.run.output);
    for (std::size_t k = 0; k < dumps.size() && k < expected; ++k) {
        const std::vector<std::uint8_t> real = truth(k);
        const std::size_t n = std::min(real.size(), dumps[k].size());
        if (!std::equal(real.begin(), real.begin() + static_cast<std::ptrdiff_t>(n), dumps[k].begin())) {
            return "dump " + std::to_string(k) + " shows bytes the bench does not hold there";
        }
    }
    if (dumps.size() > expected) {
        return "prints " + std::to_string(dumps.size()) + " dumps for " + std::to_string(expected) + " reads";
    }
    return "";
}

std::string CardCapacities(const Verdict& v) {
    const auto& cards = v.bench.Setup().cardSectors;
    for (std::size_t k = 0; k < cards.size(); ++k) {
        const std::string label = "SD" + std::to_string(k + 1) + " Capacity = ";
        const std::size_t at = v.run.output.find(label);
        if (at == std::string::npos) {
            continue;
        }
        const auto shown = std::strtoul(v.run.output.c_str() + at + label.size(), nullptr, 10);
        if (shown != cards[k] / 2048) {
            return "shows card " + std::to_string(k + 1) + " with " + std::to_string(shown) +
                   " MBytes; the bench's card holds " + std::to_string(cards[k] / 2048);
        }
    }
    return "";
}

std::string NoClaim(const Verdict&) {
    return "";
}

std::set<std::uint32_t> None(const SweepBench&) {
    return {};
}
std::set<std::uint32_t> InfoAndCode(const SweepBench& b) {
    return {b.InfoBlockNumber(), b.CodeBlockNumber()};
}

// Commands that print a verdict, a count or a dump, or change the controller's state.
void AddVerdictCommands(std::vector<SweepCommand>& c) {
    const StartState programmed{};
    StartState withBad;
    withBad.badBlocks = {kBadBlockA, kBadBlockB};
    StartState withNor;
    withNor.norFilled = true;
    StartState dumpBlock;
    dumpBlock.filledBlocks.push_back(kDumpBlock);

    for (const char* mode : {"0", "1", "2", "3", "4"}) {
        SweepCommand chk{std::string("-chkblk ") + mode,
                         std::string("-chkblk ") + mode,
                         "",
                         withBad,
                         InfoRule::Keep,
                         None,
                         false,
                         {},
                         NoClaim,
                         false};
        chk.count = BadBlockList;
        c.push_back(chk);
    }
    SweepCommand er1{
        "-er1", "-er1 " + Hex(kDumpBlock) + " 2", "", dumpBlock, InfoRule::Keep, None, false, {}, NoClaim,
        false};
    er1.count = [](const Verdict& v) {
        const std::uint32_t span = v.bench.Profile().maxLogSectors;
        return DumpsMatch(
            v,
            [&](std::size_t k) {
                return v.bench.SpareAt(static_cast<std::uint32_t>((kDumpBlock + k) * span));
            },
            2);
    };
    c.push_back(er1);
    SweepCommand dumpr{"-dumpr",
                       "-dumpr " + Hex(kDumpAddress) + " 1",
                       "",
                       dumpBlock,
                       InfoRule::Keep,
                       None,
                       false,
                       {},
                       NoClaim,
                       false};
    dumpr.count = [](const Verdict& v) {
        return DumpsMatch(
            v, [&](std::size_t) { return v.bench.SpareAt(kDumpAddress); }, 1);
    };
    c.push_back(dumpr);
    SweepCommand dump1{"-dump1",
                       "-dump1 " + Hex(kDump1Unit) + " 1",
                       "",
                       programmed,
                       InfoRule::Keep,
                       None,
                       false,
                       {},
                       NoClaim,
                       false};
    dump1.count = [](const Verdict& v) {
        return DumpsMatch(
            v,
            [&](std::size_t) {
                const std::uint32_t perSector =
                    std::max<std::uint32_t>(1, v.bench.Profile().sectorSize / 512);
                std::vector<std::uint8_t> sector = v.bench.SectorAt(kDump1Unit / perSector);
                const auto from =
                    sector.begin() + static_cast<std::ptrdiff_t>((kDump1Unit % perSector) * 512);
                return std::vector<std::uint8_t>(from, from + 512);
            },
            1);
    };
    c.push_back(dump1);
    c.push_back({"-test", "-test", "Y", programmed, InfoRule::Keep, None, false, {}, NoClaim, false});
    c.back().targetFromClean = true;
    c.push_back({"-checkram",
                 "-checkram " + Hex(kXdataTestAddress) + " 2",
                 "",
                 programmed,
                 InfoRule::Keep,
                 None,
                 false,
                 {},
                 [](const Verdict& v) {
                     return v.run.output.find(" W=") == std::string::npos
                                ? std::string()
                                : "reports a RAM mismatch the bench's memory does not have";
                 },
                 false});
    SweepCommand fifo{
        "-WFIFO",
        "-WFIFO fifo.bin " + Hex(kXdataTestAddress),
        "",
        programmed,
        InfoRule::Keep,
        None,
        false,
        {},
        [](const Verdict& v) -> std::string {
            const std::vector<std::uint8_t> file = v.bench.ReadWorkFile("fifo.bin");
            if (v.reading.xdata.size() < kXdataTestAddress + file.size() ||
                !std::equal(file.begin(), file.end(), v.reading.xdata.begin() + kXdataTestAddress)) {
                return "XDATA " + Hex(kXdataTestAddress) + " does not hold the file";
            }
            return "";
        },
        false};
    c.push_back(fifo);
    c.push_back({"-T2", "-T2", "", programmed, InfoRule::Keep, None, false, {}, NoClaim, false});
    c.push_back({"-LTT", "-LTT 0 1 0", "", programmed, InfoRule::Keep, None, false, {}, NoClaim, false});
    c.push_back({"-RR", "-RR 0 8", "", programmed, InfoRule::Keep, None, false, {}, NoClaim, false});
    c.push_back({"-on", "-on", "", programmed, InfoRule::Keep, None, false, {}, NoClaim, false});
    c.push_back({"-res", "-res", "", programmed, InfoRule::Keep, None, false, {}, NoClaim, false});
    c.push_back({"-norr", "-norr", "", withNor, InfoRule::Keep, None, false, {}, NoClaim, false});
    SweepCommand tsd{"-TSD", "-TSD", "", programmed, InfoRule::Keep, None, false, {}, NoClaim, false};
    tsd.count = CardCapacities;
    c.push_back(tsd);
}

std::vector<SweepCommand> BuildCommands() {
    const StartState programmed{};
    StartState blank;
    blank.programmed = false;
    StartState withNor;
    withNor.norFilled = true;
    StartState eraseRange;
    for (std::uint32_t b = kEraseFirst; b < kEraseFirst + kEraseCount; ++b) {
        eraseRange.filledBlocks.push_back(b);
    }
    StartState dumpBlock;
    dumpBlock.filledAddresses.push_back(kDumpAddress);

    std::vector<SweepCommand> c;
    c.push_back({"-winfo",
                 "-winfo",
                 "",
                 programmed,
                 InfoRule::Replace,
                 InfoAndCode,
                 true,
                 {"SUCCESS TurnOnISP2", "Wrt_info verified ok", "Write Flash info and Flash Code Finish."},
                 [](const Verdict& v) { return InfoWithCode(v, std::nullopt); },
                 false});
    c.push_back({"-winfo B C",
                 "-winfo " + Hex(kInfoBlockB) + " " + Hex(kCodeBlockC),
                 "",
                 blank,
                 InfoRule::Replace,
                 [](const SweepBench&) {
                     return std::set<std::uint32_t>{kInfoBlockB, kCodeBlockC};
                 },
                 true,
                 {"SUCCESS TurnOnISP2", "Wrt_info verified ok", "Write Flash info and Flash Code Finish."},
                 [](const Verdict& v) { return InfoWithCode(v, kInfoBlockB); },
                 false});
    c.push_back({"-wisp",
                 "-wisp",
                 "",
                 programmed,
                 InfoRule::KeepValid,
                 InfoAndCode,
                 true,
                 {"SUCCESS wisp", "SUCCESS TurnOnISP2"},
                 [](const Verdict& v) { return InfoWithCode(v, std::nullopt); },
                 true});
    c.push_back({"-rinfo Y",
                 "-rinfo",
                 "Y",
                 programmed,
                 InfoRule::Erase,
                 [](const SweepBench& b) {
                     auto t = InfoAndCode(b);
                     t.insert({0, 1});
                     return t;
                 },
                 false,
                 {},
                 [](const Verdict& v) -> std::string {
                     if (v.reading.HasInfo()) {
                         return "an information block is still found at power-up";
                     }
                     return v.bench.IsBlank(v.bench.CodeBlockNumber()) ? "" : "the code block was not erased";
                 },
                 false,
                 NoInfoBlock});
    c.push_back({"-dumpp Y",
                 "-dumpp " + Hex(kDumpAddress) + " 1",
                 "Y",
                 dumpBlock,
                 InfoRule::Keep,
                 [](const SweepBench& b) {
                     return std::set<std::uint32_t>{kDumpAddress / b.Profile().maxLogSectors};
                 },
                 false,
                 {},
                 DumppResult,
                 false,
                 DumpRewritten});
    c.push_back({"-markbad",
                 "-markbad bad.txt",
                 "",
                 programmed,
                 InfoRule::Keep,
                 [](const SweepBench&) { return std::set<std::uint32_t>{kMarkedBlock}; },
                 false,
                 {},
                 [](const Verdict& v) {
                     return v.bench.IsMarkedBad(kMarkedBlock) ? std::string() : "block 3A5 is not marked bad";
                 },
                 false});
    c.push_back(
        {"-er3",
         "-er3 " + Hex(kEraseFirst) + " " + Hex(kEraseCount),
         "",
         eraseRange,
         InfoRule::Keep,
         [](const SweepBench&) { return Range(kEraseFirst, kEraseFirst + kEraseCount); },
         false,
         {},
         [](const Verdict& v) { return BlocksErasedOrMarked(v, kEraseFirst, kEraseFirst + kEraseCount); },
         false});
    c.push_back({"-revert",
                 "-revert " + Hex(kRevertFirst),
                 "",
                 programmed,
                 InfoRule::Keep,
                 [](const SweepBench&) { return Range(kRevertFirst, kRevertEnd); },
                 false,
                 {},
                 RevertResult,
                 false});
    c.push_back({"-1",
                 "-1",
                 "",
                 programmed,
                 InfoRule::Replace,
                 [](const SweepBench& b) { return std::set<std::uint32_t>{b.InfoBlockNumber()}; },
                 false,
                 {},
                 RefreshResult,
                 true,
                 TimingRefreshed});
    for (const char* mode : {"1", "2"}) {
        c.push_back({std::string("-login ") + mode,
                     std::string("-login ") + mode,
                     "",
                     programmed,
                     InfoRule::Keep,
                     None,
                     false,
                     {"Success"},
                     [](const Verdict& v) {
                         return v.reading.loggedIn ? std::string() : "the drive is not logged in";
                     },
                     false});
    }
    c.push_back(
        {"-nor", "-nor", "", withNor, InfoRule::Keep, None, false, {",NOR_Write ok"}, NorImageResult, false});
    c.push_back({"-nore",
                 "-nore",
                 "",
                 withNor,
                 InfoRule::Keep,
                 None,
                 false,
                 {",NOR_Erase Ok!!"},
                 NorErasedResult,
                 false});
    c.push_back({"-P3 1 v",
                 "-P3 1 1",
                 "",
                 programmed,
                 InfoRule::Keep,
                 None,
                 false,
                 {",return bHide_AutoRun=1"},
                 [](const Verdict& v) {
                     return v.reading.hideAutoRun == 1 ? std::string() : "the drive's AutoRun flag is not 1";
                 },
                 false});
    c.push_back({"-swwp",
                 "-swwp 1",
                 "",
                 programmed,
                 InfoRule::Keep,
                 None,
                 false,
                 {},
                 [](const Verdict& v) {
                     return v.reading.writeProtect == 1 ? std::string()
                                                        : "the drive's write protection is not 1";
                 },
                 false});
    c.push_back({"-rc",
                 "-rc",
                 "",
                 programmed,
                 InfoRule::Keep,
                 None,
                 false,
                 {"Total Capacity(Bytes) = "},
                 CapacityResult,
                 false});
    AddVerdictCommands(c);
    for (SweepCommand& command : c) {
        command.erasesOnPurpose =
            command.name == "-er3" || command.name == "-rinfo Y" || command.name == "-revert";
        // Without named blocks the firmware write chooses its blocks: each new pass one further.
        command.movesPastFailedBlocks = command.name == "-winfo";
    }
    return c;
}

}  // namespace

const std::vector<SweepCommand>& SweepCommands() {
    static const std::vector<SweepCommand> commands = BuildCommands();
    return commands;
}

bool ClaimsSuccess(const SweepCommand& c, const std::string& output) {
    return std::any_of(c.successLines.begin(), c.successLines.end(),
                       [&](const std::string& line) { return output.find(line) != std::string::npos; });
}

bool ReportsFailure(const std::string& output) {
    static const char* const kSigns[] = {"Error",    "error",  "Scsi status", "fail",    "Fail",
                                         "not find", "unkonw", "gave up",     "give up", "stopped",
                                         "refuse",   "Refuse", "cannot",      "Cannot",  "****"};
    return std::any_of(std::begin(kSigns), std::end(kSigns),
                       [&](const char* sign) { return output.find(sign) != std::string::npos; });
}

bool RunsOnEverySetup(const SweepCommand& c) {
    static const char* const kOnEvery[] = {"-winfo", "-wisp",     "-1",     "-rinfo Y", "-dumpp Y",
                                           "-er3",   "-chkblk 0", "-dump1", "-TSD"};
    return std::find(std::begin(kOnEvery), std::end(kOnEvery), c.name) != std::end(kOnEvery);
}

std::vector<std::vector<std::uint8_t>> HexDumps(const std::string& output) {
    static const std::string kHeader = "00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F";
    std::vector<std::vector<std::uint8_t>> dumps;
    std::size_t at = 0;
    bool inDump = false;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) {
            end = output.size();
        }
        const std::string line = output.substr(at, end - at);
        at = end + 1;
        if (line.find(kHeader) != std::string::npos) {
            dumps.emplace_back();
            inDump = true;
            continue;
        }
        if (!inDump || line.find("-----") != std::string::npos) {
            continue;
        }
        // " 010  AB CD ..." : the offset, two blanks, 16 cells with one more blank after the eighth.
        std::size_t p = 1;
        while (p < line.size() && std::isxdigit(static_cast<unsigned char>(line[p]))) {
            ++p;
        }
        if (line.empty() || line[0] != ' ' || p < 4 || line.compare(p, 2, "  ") != 0) {
            inDump = false;
            continue;
        }
        p += 2;
        for (int j = 0; j < 16; ++j) {
            const std::size_t cell = p + static_cast<std::size_t>(j) * 3 + (j >= 8 ? 1 : 0);
            if (cell + 2 > line.size() || !std::isxdigit(static_cast<unsigned char>(line[cell])) ||
                !std::isxdigit(static_cast<unsigned char>(line[cell + 1]))) {
                break;
            }
            dumps.back().push_back(static_cast<std::uint8_t>(std::stoul(line.substr(cell, 2), nullptr, 16)));
        }
    }
    return dumps;
}

std::string CodeImageNamedBy(SweepBench& bench, const std::vector<std::uint8_t>& info) {
    const sim::FlashProfile& p = bench.Profile();
    const std::uint32_t perPiece =
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>(kPiece) / p.sectorSize);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> at;
    for (std::size_t k = 0; k < kCodeBankEntries; ++k) {
        const std::uint32_t page = devcmd::Be16(&info[kCodeBankOffset + 2 * k]);
        for (std::uint32_t s = 0; s < perPiece; ++s) {
            at.emplace_back(page / p.maxPhySectors, page % p.maxPhySectors + s);
        }
    }
    const std::vector<std::uint8_t> stored = bench.Sectors(at);
    const std::size_t pieceBytes = static_cast<std::size_t>(perPiece) * p.sectorSize;
    if (stored.size() != at.size() * p.sectorSize) {
        return "";
    }
    static std::map<std::string, std::vector<std::uint8_t>> images;
    for (const char* name : kCodeImages) {
        auto& image = images[name];
        if (image.empty()) {
            image = bench.ReadWorkFile(name);
        }
        if (image.size() < kCodeStart + kCodeBankEntries * kPiece) {
            continue;
        }
        bool same = true;
        for (std::size_t k = 0; k < kCodeBankEntries && same; ++k) {
            const std::size_t n = std::min(kPiece, pieceBytes);
            same = std::equal(image.begin() + static_cast<std::ptrdiff_t>(kCodeStart + k * kPiece),
                              image.begin() + static_cast<std::ptrdiff_t>(kCodeStart + k * kPiece + n),
                              stored.begin() + static_cast<std::ptrdiff_t>(k * pieceBytes));
        }
        if (same) {
            return name;
        }
    }
    return "";
}

}  // namespace sweep
