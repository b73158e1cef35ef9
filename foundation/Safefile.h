// Replacing a file's content so that a failure never costs the old content.
#pragma once

#include "platform/SysUtils.h"

// Writes the bytes to a temporary file beside the target and renames it over
// the target: a crash or a full disk mid-save leaves the previous file as it
// was, and no temporary file stays behind. Throws Exception
// "Cannot create file \"name\"" on any failure. Any thread; two savers of
// the same file at once end with one complete file of either.
void vReplaceFile(const String& strFileName, const String& strBytes);
