#include "tamflash/console_io.h"

#include <cstdio>

namespace tamflash {

int StdinSource::ReadChar() {
    const int c = std::getchar();
    return c == EOF ? -1 : c;
}

}  // namespace tamflash
