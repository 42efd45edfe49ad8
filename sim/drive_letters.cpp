#include "sim/drive_letters.h"

namespace sim {

std::string BenchLetterProblem(char letter) {
    const std::string use = ": use B or D to Z";
    if (letter == 'A') {
        return "A: cannot be a bench drive (no program looks at A:)" + use;
    }
    if (letter == 'C') {
        return "C: cannot be a bench drive (it is the system disk)" + use;
    }
    if (letter < 'A' || letter > 'Z') {
        return std::string("\"") + letter + "\" is not a drive letter" + use;
    }
    return {};
}

}  // namespace sim
