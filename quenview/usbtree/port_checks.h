#pragma once
// The user's check marks across a new walk of the machine: a port keeps its mark by where it
// sits (controller, hub ports down to it), not by its ordinal, which a hub plugged in earlier in
// the walk moves.
#include "quenview/usbtree/usb_tree.h"

namespace quenview::usbtree {

// Checks each port of `to` whose path was a checked port in `from` and clears every other mark
// of `to`; hubs and controllers get theirs when the map is applied again.
void CarryPortChecks(const UsbTree& from, UsbTree& to);

}  // namespace quenview::usbtree
