// The runtime's command runner: a command line handed to the command
// interpreter, here the POSIX shell "/bin/sh -c".
#pragma once

#include <cstdint>

#include "platform/SysUtils.h"

// The runner could not start the shell, or the shell could not run the
// command (exit status 126: found but not runnable, 127: not found).
inline constexpr int COMMAND_FAILED = -1;
// The command was still running when the wait ended; it is left running.
inline constexpr int COMMAND_STILL_RUNNING = -2;

// Runs the line through "/bin/sh -c" and waits for it, at most u32TimeoutMs.
// The child reads /dev/null as standard input, shares our standard output
// and error and none of our other descriptors, and starts with default
// signal handling and an empty signal mask.
// Result: the exit status (0..255, 126 and 127 excepted), 128 plus the
// signal number when a signal ended it, COMMAND_FAILED (also for a line
// holding a NUL byte, which no command line can carry) or
// COMMAND_STILL_RUNNING. A child left running is reaped by a thread of its
// own when it ends, so it never stays a zombie.
// Threads: any thread; the caller's thread blocks for the wait.
int ExecuteCommand(const String& strCommandLine, std::uint32_t u32TimeoutMs);
