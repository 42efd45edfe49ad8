#pragma once
// Whether standard output is a terminal that can redraw lines in place (ANSI cursor movement;
// on a Windows console it is switched on here), or a pipe or file that gets plain lines.
namespace platform {

bool StandardOutputIsTerminal();

}  // namespace platform
