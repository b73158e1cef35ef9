// Writing files so that they survive a power cut: the data and the folder
// entry flushed to the disk. POSIX stays behind these two calls.
#pragma once

#include <cstdint>

#include "platform/SysUtils.h"

// Creates the file, which must not exist yet, with the permission bits (less
// the process's umask), writes the bytes and flushes them to the disk before
// it returns. False on any failure, and then no file is left behind. Any
// thread.
bool bWriteNewFileDurably(const String& fileName, const String& bytes, std::uint32_t permissions);
// Flushes the directory's entries ("" is the current directory) to the disk,
// so that a rename into it survives a power cut; false on failure. Any thread.
bool bSyncDirectory(const String& directory);
