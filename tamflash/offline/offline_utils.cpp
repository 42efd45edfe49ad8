// The two offline image utilities, run instead of a drive command when word 1 names them:
// "fill128k" extends the loader image to 128 KiB, "ChkSum" stamps a 64 KiB firmware image and
// builds the combined image "temp.bin". Neither touches a drive.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/file_search.h"
#include "tamflash/offline/offline_commands.h"
#include "tamflash/records/firmware_stamp.h"

namespace tamflash {

namespace {

namespace stamp = records::stamp;

constexpr std::size_t kFilledSize = 0x20000;  // 128 KiB
constexpr const char* kFillInput = "r715temp.bin";
constexpr const char* kLoaderInput = "R715temp.bin";
constexpr const char* kCombinedOutput = "temp.bin";

using Bytes = std::vector<std::uint8_t>;

// The first bytes of an input file, read only after its kind and size were looked at, so that
// a directory or a file larger than memory is refused instead of read.
struct Input {
    Bytes head;             // at most the bytes asked for
    std::uintmax_t size{};  // of the whole file
};

// Nothing when the file cannot be opened (`notOpened` is printed with its name) or is not a
// regular file (a message says so).
std::optional<Input> ReadInput(Context& ctx, const std::string& name, std::size_t limit,
                               const char* notOpened) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(name, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        ctx.out.Printf("The file '%s' is not a regular file (a directory?): nothing written\n", name.c_str());
        ctx.Fail();
        return std::nullopt;
    }
    std::ifstream in(name, std::ios::binary);
    const std::uintmax_t size = std::filesystem::file_size(name, ec);
    if (!in.is_open() || ec) {
        ctx.out.Printf(notOpened, name.c_str());
        return std::nullopt;
    }
    Input input{Bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(size, limit))), size};
    in.read(reinterpret_cast<char*>(input.head.data()), static_cast<std::streamsize>(input.head.size()));
    input.head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return input;
}

// Rewrites the first bytes of an existing file in place; the rest of it stays as it was.
bool UpdateFileHead(Context& ctx, const std::string& name, std::span<const std::uint8_t> head) {
    std::fstream file(name, std::ios::binary | std::ios::in | std::ios::out);
    if (!file.is_open()) {
        ctx.out.Printf("The file '%s' was not opened\n", name.c_str());
        return false;
    }
    file.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    file.close();
    if (file.fail()) {
        ctx.out.Printf("The file '%s' was not written completely\n", name.c_str());
        return false;
    }
    return true;
}

// Writes the pieces one after the other, replacing the file. False when the file cannot be
// created or the write fails (`opened` tells which).
bool WriteFile(const std::filesystem::path& path, std::initializer_list<std::span<const std::uint8_t>> pieces,
               bool& opened) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    opened = out.is_open();
    if (!opened) {
        return false;
    }
    for (const auto piece : pieces) {
        out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
    }
    out.close();
    return !out.fail();
}

// Reports a failed output file; true when it was written. `notOpened` is the message, with
// the file name, for a file that cannot be created.
bool WriteAndReport(Context& ctx, const std::string& name,
                    std::initializer_list<std::span<const std::uint8_t>> pieces,
                    const char* notOpened = "The file '%s' was not opened\n") {
    bool opened = false;
    if (WriteFile(name, pieces, opened)) {
        return true;
    }
    if (!opened) {
        ctx.out.Printf(notOpened, name.c_str());
    } else {
        ctx.out.Printf("The file '%s' was not written completely\n", name.c_str());
    }
    return false;
}

const std::string* OutputWord(Context& ctx, const char* utility) {
    if (ctx.WordCount() < 3 || ctx.words[2].empty()) {
        ctx.out.Printf("%s: no file named\n", utility);
        return nullptr;
    }
    return &ctx.words[2];
}

}  // namespace

void RunFill128k(Context& ctx) {
    std::optional<Input> input = ReadInput(ctx, kFillInput, kFilledSize, "The file %s was not opened\n");
    if (!input) {
        return;
    }
    // The image must fit the 128 KiB it is extended to.
    if (input->size > kFilledSize) {
        ctx.out.Printf("The file %s is longer than 128 KiB (%ju bytes): nothing written\n", kFillInput,
                       input->size);
        ctx.Fail();
        return;
    }
    const std::string* target = OutputWord(ctx, "fill128k");
    if (target == nullptr) {
        return;
    }
    ctx.out.Printf(" open %s\n", target->c_str());
    Bytes& image = input->head;
    image.resize(kFilledSize, 0);
    ctx.Conclude(WriteAndReport(ctx, *target, {image}));
}

void RunChkSum(Context& ctx) {
    // Only the loader part of "R715temp.bin" is used.
    const std::optional<Input> loader =
        ReadInput(ctx, kLoaderInput, stamp::kLoaderSize, "The file %s was not opened\n");
    if (!loader) {
        return;
    }
    // The combined image takes its first 16 KiB from the loader file.
    if (loader->size < stamp::kLoaderSize) {
        ctx.out.Printf("The file %s is shorter than 16 KiB (%ju bytes): nothing written\n", kLoaderInput,
                       loader->size);
        ctx.Fail();
        return;
    }
    const std::string* target = OutputWord(ctx, "ChkSum");
    if (target == nullptr) {
        return;
    }
    ctx.out.Printf(" open %s\n", target->c_str());
    std::optional<Input> file = ReadInput(ctx, *target, stamp::kImageSize, "The file '%s' was not opened\n");
    if (!file) {
        return;
    }
    if (file->size < stamp::kImageSize) {
        ctx.out.Printf("The file '%s' is shorter than 64 KiB (%ju bytes): nothing written\n", target->c_str(),
                       file->size);
        ctx.Fail();
        return;
    }
    const std::span<std::uint8_t, stamp::kImageSize> image(file->head.data(), stamp::kImageSize);

    ctx.out.Printf(",checksum(0--0x4000)=%x", stamp::FirmwareStampChecksum(image));
    ctx.out.Printf(",checksum=%x(0x4000--0xF000)", stamp::FirmwareCodeChecksum(image));

    const std::filesystem::path path(*target);
    const std::string directory = path.has_parent_path() ? path.parent_path().string() : ".";
    const std::optional<platform::FoundFile> found = platform::FindFile(directory, path.filename().string());
    if (!found) {
        ctx.out.Printf("The file '%s' was not found in its directory: nothing written\n", target->c_str());
        ctx.Fail();
        return;
    }
    const stamp::StampDate date = stamp::StampDateFromFileTime(found->lastWriteTime);
    ctx.out.Printf("%d/%d/%d,%d:%d\n", date.year, date.month, date.day, date.hour, date.minute);
    stamp::StampImage(image, found->name, date);

    // Bytes beyond the first 64 KiB, if the file has any, stay as they are.
    if (!UpdateFileHead(ctx, *target, image)) {
        return;
    }
    const std::span<const std::uint8_t> loaderPart(loader->head.data(), stamp::kLoaderSize);
    const std::span<const std::uint8_t> codePart = image.subspan(stamp::kLoaderSize);
    ctx.Conclude(
        WriteAndReport(ctx, kCombinedOutput, {loaderPart, codePart}, "The file %s was not opened\n"));
}

}  // namespace tamflash
