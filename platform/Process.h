// The runtime's program runner: a program started directly with its
// arguments, no command interpreter between, so no argument is ever read
// as syntax.
#pragma once

#include <vector>

#include "platform/SysUtils.h"

// The program could not be started (not found, not runnable, or an argument
// holding a NUL byte, which no argument can carry), or cannot be waited for.
inline constexpr int COMMAND_FAILED = -1;
// The program is still running.
inline constexpr int COMMAND_STILL_RUNNING = -2;

// Starts the program (looked up in PATH when its name holds no "/") with
// the arguments after its name, and returns at once: its process ID, or
// COMMAND_FAILED. The child reads /dev/null as standard input, shares our
// standard output and error and none of our other descriptors, and starts
// with default signal handling and an empty signal mask. Whoever starts it
// looks at it until it has ended or leaves it running, so it never stays a
// zombie. Any thread.
int iStartProgram(const String& strProgram, const std::vector<String>& arguments);

// One look at a started program, never blocking: once it has ended (it is
// then reaped), its exit status (0..255) or 128 plus the signal number that
// ended it; else COMMAND_STILL_RUNNING, or COMMAND_FAILED when it cannot be
// waited for.
int iLookAtProgram(int iProcessId);

// Nobody looks at the program any more: a thread of its own reaps it when it
// ends, holding nothing but its process ID.
void vLeaveProgramRunning(int iProcessId);
