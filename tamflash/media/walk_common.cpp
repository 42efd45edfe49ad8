#include "tamflash/media/walk_common.h"

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "devcmd/device_layout.h"
#include "tamflash/records/flash_params.h"

namespace tamflash::media {

namespace {
constexpr std::size_t kMlcZoneOffset = 800;
using devcmd::kXdataPage;
}  // namespace

void PrintBlockPosition(Context& ctx, std::uint32_t address, const char* format) {
    if (!devcmd::GetPhyInquiry(ctx.dev, address, ctx.ReadBuffer.span())) {
        ctx.out.Printf(",StartAddr=%4x: the position inquiry got no answer, position not shown ", address);
        ctx.Fail();
        return;
    }
    ctx.out.Printf(format, address, devcmd::Be16(ctx.ReadBuffer.data + records::fp::Phy_addr));
    if (!devcmd::ReadXdata(ctx.dev, devcmd::xdata::kMlcZone,
                           {ctx.ReadBuffer.data + kMlcZoneOffset, kXdataPage}, 0, false)) {
        ctx.out.Write(",mlczone not read: no answer    ");
        ctx.Fail();
        return;
    }
    ctx.out.Printf(",mlczone=%2x    ", ctx.ReadBuffer[kMlcZoneOffset]);
}

void PrintBadList(Context& ctx, const std::vector<std::uint32_t>& list, std::uint32_t divisor) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        ctx.out.Printf("%d : %x(sector), Block No. = %x\n", static_cast<int>(i), list[i], list[i] / divisor);
    }
}

bool GeometryUsable(Context& ctx, std::uint32_t maxLogSectors, std::uint32_t maxPhySectors) {
    if (maxLogSectors != 0 && maxPhySectors != 0) {
        return true;
    }
    ctx.out.Printf(
        "\nThe flash parameters give maxLogSectors=%x,maxPhySectors=%x: no block can be addressed; "
        "nothing done\n",
        maxLogSectors, maxPhySectors);
    return false;
}

}  // namespace tamflash::media
