// "-nor" of the real program on a bench drive with a NOR flash: the image and the boot signature
// reach the NOR for every size of "us.bin", and a failed step never ends in the success line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/bench_session.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kPage = 512;
constexpr std::size_t kSignaturePage = 0xFE00;
constexpr std::size_t kNorSize = 0x10000;

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes SignaturePage() {
    Bytes page(kPage, 0);
    std::copy_n("USBD", 4, page.end() - 4);
    return page;
}

// Bench drive K carries a NOR; "us.bin" in the working directory is the bench's own image.
class NorBench : public e2e::BenchSession {
  protected:
    void SetUp() override {
        BenchSession::SetUp();
        ASSERT_EQ(Drivesim("add " + bench_.string() + " K --nor"), 0);
        image_ = ReadFile(work_ / "us.bin");
        ASSERT_EQ(image_.size(), kNorSize);
    }

    // The NOR as the part holds it (the bench stores it inverted).
    Bytes Nor() {
        Bytes nor;
        for (const fs::path& p : fs::recursive_directory_iterator(bench_ / "drives")) {
            if (p.filename() == "nor.img")
                nor = ReadFile(p);
        }
        nor.resize(kNorSize, 0);
        for (std::uint8_t& b : nor) b = static_cast<std::uint8_t>(~b);
        return nor;
    }

    // Power-cycles the drive and asks whether its controller now runs from the NOR (XDATA
    // 0x1071 bit 2, which the firmware sets at start when the NOR carries the signature).
    bool BootsFromNor() {
        EXPECT_EQ(Drivesim("unplug " + bench_.string() + " K"), 0);
        EXPECT_EQ(Drivesim("plug " + bench_.string() + " K"), 0);
        const std::string dump = Tamflash("k: -5 1071 1");
        const std::size_t row = dump.find("\n 000  ");
        EXPECT_NE(row, std::string::npos) << dump;
        return row != std::string::npos && (std::stoul(dump.substr(row + 7, 2), nullptr, 16) & 0x04) != 0;
    }

    Bytes image_;
};

class NorImageSizes : public NorBench, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(NorImageSizes, TheImageAndTheBootSignatureReachTheNor) {
    const std::size_t size = GetParam();
    Bytes image = image_;
    image.resize(size, 0);  // cut, or extended with zero bytes as "fill128k" does
    WriteFile(work_ / "us.bin", image);

    const std::string out = Tamflash("k: -nor");
    EXPECT_THAT(out, HasSubstr(",NOR_Write ok\n")) << out;
    EXPECT_THAT(out, Not(HasSubstr("Error")));

    const Bytes nor = Nor();
    const std::size_t written = std::min(size / kPage * kPage, kSignaturePage);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(written), nor.begin()));
    EXPECT_TRUE(std::all_of(nor.begin() + static_cast<std::ptrdiff_t>(written),
                            nor.begin() + static_cast<std::ptrdiff_t>(kSignaturePage),
                            [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(Bytes(nor.begin() + kSignaturePage, nor.end()), SignaturePage());
    EXPECT_TRUE(BootsFromNor());
}

// The bench's own image (64 KiB), that image cut to end at, inside and past the signature page,
// a short one, and one filled to 128 KiB.
INSTANTIATE_TEST_SUITE_P(BenchImage, NorImageSizes,
                         ::testing::Values(1000, 0x8000, 0xFE00, 0xFE00 + 0x100, 0xFFFF, 0x10000, 0x20000));

struct FaultCase {
    const char* fault;    // drivesim fault options
    const char* verdict;  // the failure line
};

TEST_F(NorBench, AFailedStepNeverEndsInTheSuccessLine) {
    // The bench's 64 KiB image is 127 pages and the signature: the 128th NOR_Write.
    const FaultCase cases[] = {
        {"--platform NOR_Write:128", "The boot signature page (fe00) was not written"},
        {"--check NOR_Write:128", "The boot signature page (fe00) was not written"},
        {"--platform NOR_Write:5", "The NOR page at 800 was not written"},
        {"--check NOR_Erase", "NOR_Erase failed"},
        {"--platform NOR_RID", "The NOR did not answer NOR_RID"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(Drivesim("fault " + bench_.string() + " K --clear"), 0);
        ASSERT_THAT(Tamflash("k: -nore"), HasSubstr(",NOR_Erase Ok!!\n"));
        ASSERT_EQ(Drivesim("fault " + bench_.string() + " K " + c.fault), 0);

        const std::string out = Tamflash("k: -nor");
        EXPECT_THAT(out, HasSubstr(c.verdict)) << out;
        EXPECT_THAT(out, Not(HasSubstr(",NOR_Write ok\n")));
        EXPECT_FALSE(BootsFromNor());
    }
    // Once the drive answers again, the same command programs the NOR.
    ASSERT_EQ(Drivesim("fault " + bench_.string() + " K --clear"), 0);
    EXPECT_THAT(Tamflash("k: -nor"), HasSubstr(",NOR_Write ok\n"));
    EXPECT_TRUE(BootsFromNor());
}

}  // namespace
