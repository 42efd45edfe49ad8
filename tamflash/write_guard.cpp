#include "tamflash/write_guard.h"

#include <string>

#include "devcmd/controller_family.h"
#include "tamflash/prompt.h"

namespace tamflash {

namespace {

// INQUIRY bytes 8-15 and 16-31: what the device calls itself.
constexpr std::size_t kVendorFirst = 8;
constexpr std::size_t kVendorCount = 8;
constexpr std::size_t kProductFirst = 16;
constexpr std::size_t kProductCount = 16;

// A foreign device's bytes may be anything: only printable ones are shown, trailing blanks dropped.
std::string Printable(std::span<const std::uint8_t> reply, std::size_t first, std::size_t count) {
    std::string text;
    for (std::size_t i = first; i < first + count && i < reply.size(); ++i) {
        const std::uint8_t c = reply[i];
        text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.');
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

}  // namespace

void NoteIdentification(Context& ctx, std::span<const std::uint8_t> inquiry) {
    ctx.writeCheck.familyDrive = !inquiry.empty() && devcmd::FamilyModelCode(inquiry).has_value();
    ctx.writeCheck.answered = false;
    ctx.writeCheck.found = inquiry.empty()
                               ? std::string("no INQUIRY reply")
                               : "Vendor Name = " + Printable(inquiry, kVendorFirst, kVendorCount) +
                                     ", Product Name = " + Printable(inquiry, kProductFirst, kProductCount);
}

bool MayWrite(Context& ctx) {
    WriteCheck& check = ctx.writeCheck;
    if (check.familyDrive) {
        return true;
    }
    if (!check.answered) {
        check.answered = true;
        ctx.out.Printf("\nNot a drive of this controller family (%s).", check.found.c_str());
        check.allowed = Confirm(ctx, "\nSend commands that write to it anyway (Y/N)?");
        if (!check.allowed) {
            ctx.out.Write("\nThe command was refused: nothing written.\n");
            ctx.Refuse(Refusal::NotFamily);
        }
    }
    return check.allowed;
}

}  // namespace tamflash
