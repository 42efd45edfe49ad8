#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tamflash/offline/offline_commands.h"
#include "tests/tamflash/records/test_context.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

// Runs each test in a fresh working directory.
class OfflineUtils : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        dir_ = fs::path(::testing::TempDir()) /
               ("offline_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    static void WriteFile(const fs::path& path, const Bytes& data) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    static Bytes ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static Bytes Pattern(std::size_t size, unsigned seed) {
        Bytes b(size);
        for (std::size_t i = 0; i < size; ++i) {
            b[i] = static_cast<std::uint8_t>((i * seed + (i >> 8)) & 0xFF);
        }
        return b;
    }
    static void SetWriteTimeUtc(const fs::path& path, int y, unsigned mo, unsigned d, int h, int mi) {
        using namespace std::chrono;
        const sys_seconds t = sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi};
        fs::last_write_time(path, file_clock::from_sys(t));
    }

    std::string Run(const std::string& utility, const std::string& file, void (*run)(tamflash::Context&)) {
        recordstest::TestContext t;
        t.ctx.words = {"tf", utility, file};
        run(t.ctx);
        return t.Text();
    }

    fs::path previous_;
    fs::path dir_;
};

std::uint16_t Sum(const Bytes& b, std::size_t begin, std::size_t end) {
    unsigned s = 0;
    for (std::size_t i = begin; i < end; ++i) {
        s += b[i];
    }
    return static_cast<std::uint16_t>(s);
}

TEST_F(OfflineUtils, Fill128kExtendsWithZeros) {
    const Bytes input = Pattern(100, 7);
    WriteFile("r715temp.bin", input);
    EXPECT_EQ(Run("fill128k", "out.bin", tamflash::RunFill128k), " open out.bin\n");
    const Bytes out = ReadFile("out.bin");
    ASSERT_EQ(out.size(), 0x20000u);
    EXPECT_TRUE(std::equal(input.begin(), input.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + 100, out.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST_F(OfflineUtils, Fill128kEdgeSizes) {
    WriteFile("r715temp.bin", {});
    Run("fill128k", "empty.bin", tamflash::RunFill128k);
    EXPECT_EQ(ReadFile("empty.bin"), Bytes(0x20000, 0));

    const Bytes full = Pattern(0x20000, 13);
    WriteFile("r715temp.bin", full);
    Run("fill128k", "full.bin", tamflash::RunFill128k);
    EXPECT_EQ(ReadFile("full.bin"), full);
}

TEST_F(OfflineUtils, Fill128kRefusesWhatDoesNotFitOrIsMissing) {
    EXPECT_EQ(Run("fill128k", "out.bin", tamflash::RunFill128k), "The file r715temp.bin was not opened\n");
    EXPECT_FALSE(fs::exists("out.bin"));

    WriteFile("r715temp.bin", Pattern(0x20001, 3));
    WriteFile("out.bin", {1, 2, 3});
    EXPECT_THAT(Run("fill128k", "out.bin", tamflash::RunFill128k),
                HasSubstr("The file r715temp.bin is longer than 128 KiB (131073 bytes): nothing written"));
    EXPECT_EQ(ReadFile("out.bin"), (Bytes{1, 2, 3}));
}

// An input that is a directory or larger than memory is refused by its kind and size before
// anything is read or written.
// Far larger than the utilities ever read; Windows refuses a sparse terabyte, so less there.
#ifdef _WIN32
constexpr std::uintmax_t kHugeInput = std::uintmax_t{1} << 28;
#define HUGE_INPUT_TEXT "268435456"
#else
constexpr std::uintmax_t kHugeInput = std::uintmax_t{1} << 40;
#define HUGE_INPUT_TEXT "1099511627776"
#endif

TEST_F(OfflineUtils, InputsThatAreDirectoriesOrHugeAreRefused) {
    struct Case {
        const char* what;
        const char* utility;
        const char* input;  // made a directory or a huge sparse file
        bool directory;
        const char* message;
    };
    const Case cases[] = {
        {"fill128k: input a directory", "fill128k", "r715temp.bin", true, "is not a regular file"},
        {"fill128k: huge input", "fill128k", "r715temp.bin", false,
         "is longer than 128 KiB (" HUGE_INPUT_TEXT " bytes)"},
        {"ChkSum: loader a directory", "ChkSum", "R715temp.bin", true, "is not a regular file"},
        {"ChkSum: image a directory", "ChkSum", "fw.bin", true, "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {"r715temp.bin", "R715temp.bin", "fw.bin", "out.bin", "temp.bin"})
            fs::remove_all(f);
        WriteFile("r715temp.bin", Pattern(0x100, 3));
        WriteFile("R715temp.bin", Pattern(0x4000, 5));
        WriteFile("fw.bin", Pattern(0x10000, 3));
        fs::remove(c.input);
        if (c.directory) {
            fs::create_directory(c.input);
        } else {
            WriteFile(c.input, {});
            fs::resize_file(c.input, kHugeInput);  // sparse: takes no disk
        }
        const std::string target = std::string(c.utility) == "fill128k" ? "out.bin" : "fw.bin";
        void (*run)(tamflash::Context&) =
            std::string(c.utility) == "fill128k" ? tamflash::RunFill128k : tamflash::RunChkSum;
        EXPECT_THAT(Run(c.utility, target, run), HasSubstr(c.message));
        EXPECT_FALSE(fs::exists("out.bin"));
        EXPECT_FALSE(fs::exists("temp.bin"));
        if (std::string(c.input) != "fw.bin") {
            EXPECT_EQ(ReadFile("fw.bin"), Pattern(0x10000, 3));
        }
    }
}

TEST_F(OfflineUtils, Fill128kReportsAnOutputThatCannotBeCreated) {
    WriteFile("r715temp.bin", Pattern(10, 3));
    fs::create_directory("adir");
    EXPECT_EQ(Run("fill128k", "adir", tamflash::RunFill128k), " open adir\nThe file 'adir' was not opened\n");
}

TEST_F(OfflineUtils, ChkSumStampsTheImageAndBuildsTheCombinedImage) {
    const Bytes loader = Pattern(0x10000, 5);
    Bytes image = Pattern(0x10000, 11);
    // The checksum words of the input take part in neither sum.
    image[0xEFFC] = image[0xEFFD] = image[0xEFFE] = image[0xEFFF] = 0xFF;
    image[0xFFDF] = 0x5C;
    WriteFile("R715temp.bin", loader);
    WriteFile("fw.bin", image);
    SetWriteTimeUtc("fw.bin", 2026, 3, 4, 20, 30);

    const std::uint16_t first = Sum(image, 0, 0x4000);
    const std::uint16_t second = Sum(image, 0x4000, 0xEFFC);
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  " open fw.bin\n,checksum(0--0x4000)=%x,checksum=%x(0x4000--0xF000)2026/3/4,28:30\n", first,
                  second);
    EXPECT_EQ(Run("ChkSum", "fw.bin", tamflash::RunChkSum), expected);

    const Bytes stamped = ReadFile("fw.bin");
    ASSERT_EQ(stamped.size(), 0x10000u);
    EXPECT_EQ(stamped[0xEFFC], first >> 8);
    EXPECT_EQ(stamped[0xEFFD], first & 0xFF);
    EXPECT_EQ(stamped[0xEFFE], second >> 8);
    EXPECT_EQ(stamped[0xEFFF], second & 0xFF);
    EXPECT_EQ(Bytes(stamped.begin() + 0xFFD0, stamped.begin() + 0xFFDF),
              (Bytes{'f', 'w', '.', 'b', 'i', 'n', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(stamped[0xFFDF], 0x5C);
    EXPECT_EQ(Bytes(stamped.begin() + 0xFFE0, stamped.begin() + 0xFFEA),
              (Bytes{0x07, 0xEA, 0, 3, 0, 4, 0, 28, 0, 30}));
    // Everything else is the file's own.
    for (std::size_t i = 0; i < image.size(); ++i) {
        if ((i < 0xEFFC || i > 0xEFFF) && (i < 0xFFD0 || i >= 0xFFEA || i == 0xFFDF)) {
            ASSERT_EQ(stamped[i], image[i]) << i;
        }
    }

    const Bytes combined = ReadFile("temp.bin");
    ASSERT_EQ(combined.size(), 0x10000u);
    EXPECT_TRUE(std::equal(loader.begin(), loader.begin() + 0x4000, combined.begin()));
    EXPECT_TRUE(std::equal(stamped.begin() + 0x4000, stamped.end(), combined.begin() + 0x4000));
}

TEST_F(OfflineUtils, ChkSumLongNameFillsTheWholeField) {
    WriteFile("R715temp.bin", Pattern(0x4000, 5));
    const std::string name = "firmware_image_release.bin";
    WriteFile(name, Pattern(0x10000, 3));
    Run("ChkSum", name, tamflash::RunChkSum);
    const Bytes stamped = ReadFile(name);
    EXPECT_EQ(std::string(stamped.begin() + 0xFFD0, stamped.begin() + 0xFFDF), name.substr(0, 15));
}

TEST_F(OfflineUtils, ChkSumKeepsBytesBeyondTheImage) {
    WriteFile("R715temp.bin", Pattern(0x4000, 5));
    const Bytes image = Pattern(0x10010, 3);
    WriteFile("big.bin", image);
    Run("ChkSum", "big.bin", tamflash::RunChkSum);
    const Bytes stamped = ReadFile("big.bin");
    ASSERT_EQ(stamped.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin() + 0x10000, image.end(), stamped.begin() + 0x10000));
    EXPECT_EQ(ReadFile("temp.bin").size(), 0x10000u);
}

TEST_F(OfflineUtils, ChkSumRefusesMissingAndShortFiles) {
    EXPECT_EQ(Run("ChkSum", "fw.bin", tamflash::RunChkSum), "The file R715temp.bin was not opened\n");

    WriteFile("R715temp.bin", Pattern(0x3FFF, 5));
    WriteFile("fw.bin", Pattern(0x10000, 3));
    EXPECT_THAT(Run("ChkSum", "fw.bin", tamflash::RunChkSum),
                HasSubstr("The file R715temp.bin is shorter than 16 KiB (16383 bytes): nothing written"));
    EXPECT_EQ(ReadFile("fw.bin"), Pattern(0x10000, 3));

    WriteFile("R715temp.bin", Pattern(0x10000, 5));
    EXPECT_EQ(Run("ChkSum", "none.bin", tamflash::RunChkSum),
              " open none.bin\nThe file 'none.bin' was not opened\n");

    const Bytes shortImage = Pattern(0xFFFF, 3);
    WriteFile("short.bin", shortImage);
    EXPECT_THAT(Run("ChkSum", "short.bin", tamflash::RunChkSum),
                HasSubstr("The file 'short.bin' is shorter than 64 KiB (65535 bytes): nothing written"));
    EXPECT_EQ(ReadFile("short.bin"), shortImage);
    EXPECT_FALSE(fs::exists("temp.bin"));
}

}  // namespace
