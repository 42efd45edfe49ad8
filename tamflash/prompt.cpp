#include "tamflash/prompt.h"

namespace tamflash {

bool Confirm(Context& ctx, const char* question) {
    ctx.out.Write(question);
    // The question must be on screen before the program waits for the answer.
    ctx.out.Flush();
    return ctx.in.ReadChar() == 'Y';
}

}  // namespace tamflash
