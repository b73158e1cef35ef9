// Replacing a file's content so that a failure never costs the old content.
#pragma once

#include <cstdint>

#include "platform/SysUtils.h"

// The permission bits of an ordinary file (the umask applies) and of one
// that holds secrets such as passwords, even scrambled: only its owner may
// read it.
inline constexpr std::uint32_t FILE_MODE_DEFAULT = 0666;
inline constexpr std::uint32_t FILE_MODE_OWNER_ONLY = 0600;

// Writes the bytes to a temporary file beside the target, flushes it to the
// disk, renames it over the target and flushes the folder: a crash, a power
// cut or a full disk mid-save leaves the previous file or the new one, never
// neither, and no temporary file stays behind. The new file gets u32Mode
// (less the umask), whatever the old one had. Throws Exception
// "Cannot create file \"name\"" on any failure. Any thread; two savers of
// the same file at once end with one complete file of either.
void vReplaceFile(const String& strFileName, const String& strBytes, std::uint32_t u32Mode = FILE_MODE_DEFAULT);

// Removes the temporary files vReplaceFile left beside the file when the
// process was killed mid-save ("<name>.<8 hex digits>.tmp"); a start-up
// calls it for the files it saves. Any failure is ignored.
void vRemoveLeftoverTemporaries(const String& strFileName);
