#pragma once
// The programs that look at drives the viewer's way (quenview, quenview_snapshot, tamline) take
// the simulated bench from here: the one place of the viewer's libraries that names the bench.
#include "quenview/discovery/open_machine.h"

namespace quenview {

// The bench's machine opener when this build has the bench; empty otherwise, and
// OpenViewerMachine then says that the build has no simulated bench.
BenchMachineOpener BuiltInBenchOpener();

}  // namespace quenview
