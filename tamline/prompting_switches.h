#pragma once
// Which of the console tool's switches ask "(Y/N)?" on a drive of the family: the line answers
// such a question only when the operator said so (--yes).
#include <string>

namespace tamline {

// True when the switch reaches a command that asks before it writes: "-rinfo" (the erase offer
// after its readout) and "-dumpp" (the rewrite offer), as the tool's cascade tests them, and
// "-test" (the vendor write test over the first sectors).
bool SwitchPrompts(const std::string& sw);

}  // namespace tamline
