#pragma once
// The console tool's real input: standard input, one character at a time.
#include "tamflash/context.h"

namespace tamflash {

class StdinSource : public InputSource {
  public:
    int ReadChar() override;  // -1 at the end of input
};

}  // namespace tamflash
