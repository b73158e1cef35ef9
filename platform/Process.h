// The runtime's program runner: a program started directly with its
// arguments, no command interpreter between, so no argument is ever read
// as syntax.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/SysUtils.h"

// The program could not be started (not found, not runnable, or an argument
// holding a NUL byte, which no argument can carry).
inline constexpr int COMMAND_FAILED = -1;
// The program was still running when the wait ended; it is left running.
inline constexpr int COMMAND_STILL_RUNNING = -2;

// Starts the program (looked up in PATH when its name holds no "/") with
// the arguments after its name and waits for it, at most u32TimeoutMs. The
// child reads /dev/null as standard input, shares our standard output and
// error and none of our other descriptors, and starts with default signal
// handling and an empty signal mask.
// On the GUI thread the wait serves events as a modal loop does (timers,
// hand-overs, painting, input), so the program never freezes the windows;
// it ends early when the application terminates. Elsewhere the caller's
// thread blocks.
// Result: the exit status (0..255), 128 plus the signal number when a signal
// ended it, COMMAND_FAILED or COMMAND_STILL_RUNNING. A child left running is
// reaped by a thread of its own when it ends, so it never stays a zombie.
int RunProgram(const String& strProgram, const std::vector<String>& arguments, std::uint32_t u32TimeoutMs);
