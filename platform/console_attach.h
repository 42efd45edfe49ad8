#pragma once
// A windowed Windows program gets no console: started from a command prompt, its output would go
// nowhere. This attaches it to the prompt's console for the streams that are not already
// redirected to a file or pipe (those stay where they go). Started from Explorer there is no
// console to attach to, and nothing changes. Elsewhere programs always have their streams: it does
// nothing.
namespace platform {

void UseParentConsole();

}  // namespace platform
