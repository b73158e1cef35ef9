// The texts an action produces when it runs: its texts with the
// placeholders replaced, and the command line of its external program,
// where each value is quoted so that the shell sees exactly its bytes.
#pragma once

#include <array>
#include <cstdint>

#include "automation/Tactionitem.h"
#include "platform/SysUtils.h"

// A value per placeholder, indexed by placeholder ID; a placeholder whose
// slave or port is not resolved has the value "".
using TPlaceholderValues = std::array<String, Placeholders.size()>;

// The values at the time dtNow: "$Date" and "$Time" as the system writes
// them, the others from the action's event slave and event port, "" for
// each whose link is not resolved.
TPlaceholderValues GetPlaceholderValues(const TActionItem& action, TDateTime dtNow);

// Takes the placeholders in table order; each replaces every occurrence of
// its keyword (case-sensitive) in one pass, so a value holding its own
// keyword is inserted once, while later keywords are still found in it.
String strReplacePlaceholders(const String& strText, const TPlaceholderValues& values);

// The text as one shell word of exactly its bytes: single-quoted, "'" as "'\''".
String strShellQuote(const String& strText);

// The program's command line for "/bin/sh -c": the quoted program path, a
// blank, then the parameters with their placeholders replaced. The
// parameters stay shell syntax; each value is quoted for where it stands
// (outside quotes, inside "...", '...', $(...), ${...} or `...`), so it
// reaches the program as exactly its bytes within one word. Here a value is
// data only: unlike in the other texts, it is not searched for keywords.
// A keyword escaped by a backslash, following "$" (as in "$$"), or standing
// in a comment, is left as written: the shell reads it otherwise there, or
// not at all. A keyword after a "<<" (a here-document, which this reading
// does not follow) is replaced by "".
String strBuildProgramCommandLine(const String& strProgramName, const String& strParameters,
                                  const TPlaceholderValues& values);

// Runs the command line and waits at most u32TimeoutMs. Returns "" when the
// program ran to its end, else the text of the error box to show:
// "Failed to execute '<line>'" or "Program '<line>' is still running, no
// longer waiting for it!" (the program is then left running).
inline constexpr std::uint32_t PROGRAM_TIMEOUT_MS = 30000;
String strRunProgram(const String& strCommandLine, std::uint32_t u32TimeoutMs = PROGRAM_TIMEOUT_MS);
