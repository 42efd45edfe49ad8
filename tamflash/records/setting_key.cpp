#include "tamflash/records/setting_key.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "devcmd/byte_order.h"
#include "tamflash/records/hex_number.h"
#include "tamflash/records/settings_token.h"

namespace tamflash::records {

namespace {

std::uint8_t Low8(std::uint16_t v) {
    return static_cast<std::uint8_t>(v);
}

// The bytes of the field, or an empty span when the field does not lie inside its destination.
std::span<std::uint8_t> Field(const SettingKey& key, SettingsDestinations& dest, std::size_t bytes) {
    std::span<std::uint8_t> area = key.dest == Destination::ZoneTable ? dest.zoneTable : dest.block;
    if (key.offset + bytes > area.size()) {
        return {};
    }
    return area.subspan(key.offset, bytes);
}

void Echo(SettingsDestinations& dest, const char* format, unsigned value) {
    if (format != nullptr && dest.out != nullptr) {
        dest.out->Printf(format, value);
    }
}

void Write(SettingsDestinations& dest, std::string_view text) {
    if (dest.out != nullptr) {
        dest.out->Write(text);
    }
}

void ReportCut(const SettingKey& key, SettingsDestinations& dest) {
    if (dest.out != nullptr) {
        dest.out->Printf("\nSetting %.*s longer than %u characters: cut to %u\n",
                         static_cast<int>(key.key.size()), key.key.data(), key.size, key.size);
    }
}

// A value longer than its field is cut to the field, so the neighbouring fields keep their
// own settings.
std::string_view CutToField(const SettingKey& key, std::string_view value, SettingsDestinations& dest) {
    if (value.size() <= key.size) {
        return value;
    }
    ReportCut(key, dest);
    return value.substr(0, key.size);
}

void StoreByte(const SettingKey& key, SettingsDestinations& dest, std::uint8_t v) {
    switch (key.dest) {
        case Destination::Override:
            if (dest.overrides != nullptr && key.override != nullptr) {
                dest.overrides->*key.override = v;
            }
            return;
        case Destination::Revert:
            if (dest.revert != nullptr && key.revert != nullptr) {
                dest.revert->*key.revert = v;
            }
            return;
        default:
            if (auto f = Field(key, dest, 1); !f.empty()) {
                f[0] = v;
            }
    }
}

// The numbers as written: the runs of hexadecimal digits of the value, whatever separates them.
std::vector<std::uint8_t> WrittenNumbers(std::string_view value) {
    auto isDigit = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    std::vector<std::uint8_t> numbers;
    std::size_t i = 0;
    while (i < value.size()) {
        if (!isDigit(value[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < value.size() && isDigit(value[i])) {
            ++i;
        }
        numbers.push_back(Low8(ReadHexNumber(value.substr(start, i - start))));
    }
    return numbers;
}

void StoreHexList(const SettingKey& key, std::string_view value, SettingsDestinations& dest) {
    constexpr std::size_t kNumbers = 8;
    constexpr std::size_t kStride = 3;
    auto f = Field(key, dest, kNumbers);
    Write(dest, key.echo != nullptr ? key.echo : "");
    std::array<std::uint8_t, kNumbers> stored{};
    for (std::size_t i = 0; i < kNumbers; ++i) {
        const std::size_t pos = i * kStride;
        // A number whose position lies beyond the value is missing: it counts as 0.
        stored[i] = pos < value.size() ? Low8(ReadHexNumber(value.substr(pos))) : 0;
        if (!f.empty()) {
            f[i] = stored[i];
        }
        Echo(dest, ",%x", stored[i]);
    }
    Write(dest, "\n");
    if (dest.out == nullptr) {
        return;
    }
    // A note only where the bytes stored are not the numbers written.
    const std::vector<std::uint8_t> written = WrittenNumbers(value);
    const auto name = static_cast<int>(key.key.size());
    if (written.size() < kNumbers) {
        dest.out->Printf("Setting %.*s has fewer than 8 numbers: the missing ones are 0\n", name,
                         key.key.data());
    } else if (!std::equal(stored.begin(), stored.end(), written.begin())) {
        dest.out->Printf(
            "Setting %.*s is not written as eight two-digit numbers with one character between them: its "
            "bytes "
            "were read at those places\n",
            name, key.key.data());
    } else if (written.size() > kNumbers) {
        dest.out->Printf("Setting %.*s has more than 8 numbers: only the first 8 are used\n", name,
                         key.key.data());
    }
}

void StoreDescriptor(const SettingKey& key, std::string_view value, SettingsDestinations& dest) {
    const std::string_view text = CutToField(key, value, dest);
    const bool wide = key.kind == ValueKind::UsbString;
    const std::size_t bytes = 2 + (wide ? 2 : 1) * text.size();
    auto f = Field(key, dest, bytes);
    if (f.empty()) {
        return;
    }
    f[0] = Low8(static_cast<std::uint16_t>(wide ? 2 * text.size() + 2 : text.size() + 2));
    f[1] = 3;  // string descriptor type
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (wide) {
            f[2 + 2 * i] = c;
            f[3 + 2 * i] = 0;
        } else {
            f[2 + i] = static_cast<std::uint8_t>(c & 0x0F);
        }
    }
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
               return up(x) == up(y);
           });
}

}  // namespace

void ApplySetting(const SettingKey& key, std::string_view value, SettingsDestinations& dest) {
    switch (key.kind) {
        case ValueKind::Hex8: {
            const std::uint8_t v = Low8(ReadHexNumber(value));
            StoreByte(key, dest, v);
            Echo(dest, key.echo, v);
            return;
        }
        case ValueKind::Hex16be:
            if (auto f = Field(key, dest, 2); !f.empty()) {
                devcmd::PutBe16(f.data(), ReadHexNumber(value));
            }
            return;
        case ValueKind::Raw:
            // A shorter value leaves the rest of the field zero.
            if (auto f = Field(key, dest, key.size); !f.empty()) {
                std::fill(f.begin(), f.end(), 0);
                std::memcpy(f.data(), value.data(), std::min(value.size(), f.size()));
            }
            return;
        case ValueKind::Text: {
            const std::string_view text = CutToField(key, value, dest);
            if (auto f = Field(key, dest, text.size()); !f.empty()) {
                std::memcpy(f.data(), text.data(), text.size());
            }
            return;
        }
        case ValueKind::PaddedText: {
            Write(dest, key.echo != nullptr ? key.echo : "");
            const std::string_view text = value.substr(0, std::min<std::size_t>(value.size(), key.size));
            Write(dest, text);
            if (text.size() < value.size()) {
                ReportCut(key, dest);
            }
            if (auto f = Field(key, dest, key.size); !f.empty()) {
                std::fill(f.begin(), f.end(), ' ');
                std::memcpy(f.data(), text.data(), text.size());
            }
            return;
        }
        case ValueKind::HexList8:
            StoreHexList(key, value, dest);
            return;
        case ValueKind::UsbString:
        case ValueKind::Nibbles:
            StoreDescriptor(key, value, dest);
            return;
        case ValueKind::UsbHdd:
            if (EqualsNoCase(value, "USBHDD")) {
                StoreByte(key, dest, 0);
            }
            return;
        case ValueKind::LowByteWord:
            if (auto f = Field(key, dest, 2); !f.empty()) {
                f[0] = Low8(ReadHexNumber(value));
                f[1] = 0;
            }
            return;
        case ValueKind::SetBitIfOne:
        case ValueKind::ClearBitIfOne:
            if (auto f = Field(key, dest, 1); !f.empty()) {
                const bool one = Low8(ReadHexNumber(value)) == 1;
                const bool set = key.kind == ValueKind::SetBitIfOne ? one : !one;
                f[0] = static_cast<std::uint8_t>(set ? f[0] | key.size : f[0] & ~key.size);
            }
            return;
    }
}

void ReportNoSettingKey(devcmd::OutputSink& out, const std::filesystem::path& path, const char* consequence) {
    out.Printf("\nThe file '%s' holds no known setting (save it as ANSI, UTF-8 or Unicode text): %s\n",
               path.string().c_str(), consequence);
}

std::size_t ParseSettingsStream(std::istream& in, std::span<const SettingKey> keys,
                                SettingsDestinations& dest) {
    std::size_t applied = 0;
    SettingsToken token;
    while (ReadSettingsToken(in, token)) {
        if (token.tooLong) {
            // A long token that names no key is as silent as any other unknown token.
            const bool namesKey = std::any_of(keys.begin(), keys.end(), [&](const SettingKey& key) {
                return token.text.find(key.key) != std::string::npos;
            });
            if (namesKey && dest.out != nullptr) {
                // Only the key part is shown: values may be passwords.
                const std::size_t eq = token.text.find('=');
                const int shown =
                    static_cast<int>(std::min<std::size_t>(eq == std::string::npos ? 24 : eq + 1, 24));
                dest.out->Printf("\nSetting ignored (longer than %zu characters): %.*s...\n", kMaxTokenLength,
                                 shown, token.text.c_str());
            }
            continue;
        }
        const std::string_view text = token.text;
        const std::size_t eq = text.find('=');
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view{} : text.substr(eq + 1);
        for (const SettingKey& key : keys) {
            if (text.find(key.key) != std::string_view::npos) {
                ApplySetting(key, value, dest);
                ++applied;
            }
        }
    }
    return applied;
}

}  // namespace tamflash::records
