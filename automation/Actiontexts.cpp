#include "automation/Actiontexts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "comm/Tvexonport.h"
#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"
#include "platform/Process.h"
#include "slaves/TSlave.h"

namespace {

// Where a character of a shell command line stands, as far as quoting a
// value there is concerned.
enum class TShellContext {
  Plain,        // outside quotes
  Double,       // "..."
  Single,       // '...'
  Command,      // $(...), and plain parentheses inside it
  Parameter,    // ${...}: quoted as the context around it
  Comment,      // from a "#" that starts a word to the end of the line
  HereDocument  // from "<<" on: not followed
};

using TShellContexts = std::vector<TShellContext>;

String strEscapeWithBackslash(const String& strText, const char* pSpecial) {
  String strEscaped;
  for (const char c : strText) {
    if (c != '\0' && std::strchr(pSpecial, c) != nullptr) strEscaped += '\\';
    strEscaped += c;
  }
  return strEscaped;
}

// The value quoted for the innermost context that quotes; a ${...} quotes
// as what surrounds it, and inside "..." its "}" needs a backslash too.
String strQuoteFor(const String& strValue, const TShellContexts& contexts) {
  std::size_t szQuoting = contexts.size() - 1;
  while (szQuoting > 0 && contexts[szQuoting] == TShellContext::Parameter) --szQuoting;
  const bool bInParameter = szQuoting + 1 < contexts.size();
  switch (contexts[szQuoting]) {
    case TShellContext::Single:
      return NorvaBase::strReplaceAll(strValue, "'", "'\\''");
    case TShellContext::Double:
      return strEscapeWithBackslash(strValue, bInParameter ? "$`\"\\}" : "$`\"\\");
    default:
      return strShellQuote(strValue);
  }
}

// The backslashes the shell strips from the text of a backquoted command
// before it reads it: before $ ` \, and before " when the command stands
// within "...".
const char* pBackquoteSpecials(bool bInDouble) { return bInDouble ? "$`\\\"" : "$`\\"; }

String strUnescapeBackquoted(const String& strText, bool bInDouble) {
  String strPlain;
  for (std::size_t i = 0; i < strText.size(); ++i) {
    if (strText[i] == '\\' && i + 1 < strText.size() && std::strchr(pBackquoteSpecials(bInDouble), strText[i + 1])) ++i;
    strPlain += strText[i];
  }
  return strPlain;
}

// The keyword of the placeholder that starts at the position, or null.
const TPlaceholder* pKeywordAt(const String& strText, std::size_t szAt) {
  for (const TPlaceholder& placeholder : Placeholders) {
    if (strText.compare(szAt, std::strlen(placeholder.pKeyword), placeholder.pKeyword) == 0) return &placeholder;
  }
  return nullptr;
}

bool bEndsWord(char c) { return c != '\0' && std::strchr(" \t\r\n;&|()", c) != nullptr; }

// One walk over shell syntax: each keyword becomes its value quoted for
// where it stands. Values are data: they are never searched for keywords
// or read as syntax. A backquoted command is found, freed of its escapes,
// walked on its own and escaped again, so that nested commands and the
// values in them are quoted for what the shell finally reads.
String strReplaceInShellText(const String& strText, const TPlaceholderValues& values) {
  using C = TShellContext;
  String strOut;
  TShellContexts contexts{C::Plain};
  bool bWordStart = true;
  std::size_t i = 0;
  const auto copy = [&](std::size_t szCount) {
    strOut.append(strText, i, szCount);
    i += szCount;
  };
  while (i < strText.size()) {
    const C context = contexts.back();
    if (const TPlaceholder* pPlaceholder = pKeywordAt(strText, i)) {
      const std::size_t szLength = std::strlen(pPlaceholder->pKeyword);
      if (context == C::Comment) {
        copy(szLength);
        continue;
      }
      if (context != C::HereDocument) strOut += strQuoteFor(values[pPlaceholder->u16Id], contexts);
      i += szLength;
      bWordStart = false;
      continue;
    }
    const char c = strText[i];
    const char next = i + 1 < strText.size() ? strText[i + 1] : '\0';
    if (context == C::HereDocument) {
      copy(1);
      continue;
    }
    if (context == C::Comment) {
      if (c == '\n') contexts.pop_back();
      copy(1);
      bWordStart = true;
      continue;
    }
    if (context == C::Single) {
      if (c == '\'') contexts.pop_back();
      copy(1);
      continue;
    }
    // A backslash escapes the next character, "$$" is the process ID: a
    // keyword starts at neither's second character.
    if ((c == '\\' || (c == '$' && next == '$')) && next != '\0') {
      copy(2);
      bWordStart = false;
      continue;
    }
    if (c == '`') {
      // Ends at the first backquote not escaped, whatever quotes lie between.
      std::size_t szEnd = i + 1;
      while (szEnd < strText.size() && strText[szEnd] != '`') szEnd += strText[szEnd] == '\\' ? 2 : 1;
      szEnd = std::min(szEnd, strText.size());
      const bool bInDouble = context == C::Double;
      const String strBody = strUnescapeBackquoted(strText.substr(i + 1, szEnd - i - 1), bInDouble);
      strOut += '`' + strEscapeWithBackslash(strReplaceInShellText(strBody, values), pBackquoteSpecials(bInDouble));
      if (szEnd < strText.size()) strOut += '`';
      i = szEnd + 1;
      bWordStart = false;
      continue;
    }
    std::size_t szTaken = 1;
    if (c == '$' && next == '(') {
      contexts.push_back(C::Command);
      szTaken = 2;
    } else if (c == '$' && next == '{') {
      contexts.push_back(C::Parameter);
      szTaken = 2;
    } else if (context == C::Double) {
      if (c == '"') contexts.pop_back();
    } else if (c == '\'') {
      contexts.push_back(C::Single);
    } else if (c == '"') {
      contexts.push_back(C::Double);
    } else if (c == '(' && context == C::Command) {
      contexts.push_back(C::Command);
    } else if (c == ')' && context == C::Command) {
      contexts.pop_back();
    } else if (c == '}' && context == C::Parameter) {
      contexts.pop_back();
    } else if (c == '#' && bWordStart && context != C::Parameter) {
      contexts.push_back(C::Comment);
    } else if (c == '<' && next == '<' && context != C::Parameter) {
      contexts.push_back(C::HereDocument);
      szTaken = 2;
    }
    const bool bUnquoted = context == C::Plain || context == C::Command;
    bWordStart = bUnquoted && (bEndsWord(c) || (c == '$' && next == '('));
    copy(szTaken);
  }
  return strOut;
}

}  // namespace

TPlaceholderValues GetPlaceholderValues(const TActionItem& action, TDateTime dtNow) {
  TPlaceholderValues values;
  values[PLACEHOLDER_DATE] = DateToStr(dtNow);
  values[PLACEHOLDER_TIME] = TimeToStr(dtNow);
  if (const TMDIChild* pSlave = action.pGetEventSlave()) {
    values[PLACEHOLDER_SLAVE_NAME] = TActionItem::strGetSlaveName(pSlave);
    values[PLACEHOLDER_SLAVE_ALARM_TYPE] = strGetCommAlarmText(pSlave->u8GetErrorState());
  }
  if (const TVexonPort* pPort = action.pGetEventPort()) {
    values[PLACEHOLDER_PORT_NAME] = pPort->strGetLabel();
    values[PLACEHOLDER_FULL_PORT_DESCRIPTION] = pPort->strGetFullPortDescription();
    values[PLACEHOLDER_PORT_ALARM_TYPE] = strGetAnalogAlarmText(pPort->u8GetAlarmState());
    values[PLACEHOLDER_PORT_VALUE] = NorvaBase::strIntToText(pPort->u32GetPortValue());
  }
  return values;
}

String strReplacePlaceholders(const String& strText, const TPlaceholderValues& values) {
  String strResult = strText;
  for (const TPlaceholder& placeholder : Placeholders) {
    strResult = NorvaBase::strReplaceAll(strResult, placeholder.pKeyword, values[placeholder.u16Id]);
  }
  return strResult;
}

String strShellQuote(const String& strText) { return "'" + NorvaBase::strReplaceAll(strText, "'", "'\\''") + "'"; }

String strBuildProgramCommandLine(const String& strProgramName, const String& strParameters,
                                  const TPlaceholderValues& values) {
  return strShellQuote(strProgramName) + " " + strReplaceInShellText(strParameters, values);
}

String strRunProgram(const String& strCommandLine, std::uint32_t u32TimeoutMs) {
  const int iResult = ExecuteCommand(strCommandLine, u32TimeoutMs);
  if (iResult == COMMAND_FAILED) return "Failed to execute '" + strCommandLine + "'";
  if (iResult == COMMAND_STILL_RUNNING) {
    return "Program '" + strCommandLine + "' is still running, no longer waiting for it!";
  }
  return "";
}
