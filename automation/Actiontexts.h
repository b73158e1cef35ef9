// The texts an action produces when it runs: its texts with the
// placeholders replaced, and the words its external program is started with.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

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

// The arguments of an external program. The parameter text is split into
// words as a Windows command line is: blanks (space, tab, line breaks)
// separate words outside double quotes; a double quote begins or ends a
// quoted part and is dropped, "" within a quoted part gives one "; 2n
// backslashes before a " give n backslashes (the " then quotes), 2n+1 give
// n backslashes and a plain "; other backslashes stand as written. Then each
// placeholder in a word is replaced by its value in one pass. A value is
// data only: it is neither split nor searched for keywords, so it reaches
// the program as exactly its bytes within its word.
std::vector<String> GetProgramWords(const String& strParameters, const TPlaceholderValues& values);

// The command line the operator is told of a program's run: the program in
// double quotes, a blank, the parameters with their placeholders replaced.
String strGetCommandLine(const String& strProgramName, const String& strParameters, const TPlaceholderValues& values);

// How long a program's run is watched before the operator is told it is
// still running.
inline constexpr std::uint32_t PROGRAM_TIMEOUT_MS = 30000;
