// The one way a drivesim command fails.
#include <cstdlib>
#include <iostream>

#include "sim/drivesim/commands.h"

namespace drivesim {

void Fail(const std::string& message) {
    std::cerr << "drivesim: " << message << '\n';
    std::exit(1);
}

}  // namespace drivesim
