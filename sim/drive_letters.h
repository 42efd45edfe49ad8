#pragma once
// The letters a bench drive may carry: every letter the viewer's drive scan walks (C to Z, then
// B) except C, which stands for the system disk. A is never walked.
#include <string>

namespace sim {

// Empty when `letter` (upper case) can name a bench drive; otherwise why not, and what to use.
std::string BenchLetterProblem(char letter);

}  // namespace sim
