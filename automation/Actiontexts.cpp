/*
 * Turns an action's stored texts into the texts of one run. GetPlaceholderValues takes the values
 * once, and both ways of inserting them read that array: strReplacePlaceholders goes over the
 * whole text keyword by keyword, while strReplaceOnce goes through it once from left to right.
 * GetProgramWords splits before it replaces, so blanks and quotes inside a value cannot make new
 * words.
 */
#include "automation/Actiontexts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "comm/Tvexonport.h"
#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"
#include "slaves/TSlave.h"

namespace {

// The keyword of the placeholder that starts at the position, or null.
const TPlaceholder* pKeywordAt(const String& strText, std::size_t szAt) {
  for (const TPlaceholder& placeholder : Placeholders) {
    // compare stops at the end of the text, so a keyword cut off there does not match; where two
    // keywords match at one place, the earlier table row wins.
    if (strText.compare(szAt, std::strlen(placeholder.pKeyword), placeholder.pKeyword) == 0) return &placeholder;
  }
  return nullptr;
}

// Each keyword replaced by its value; the values are not searched.
String strReplaceOnce(const String& strText, const TPlaceholderValues& values) {
  String strOut;
  for (std::size_t i = 0; i < strText.size();) {
    if (const TPlaceholder* pPlaceholder = pKeywordAt(strText, i)) {
      strOut += values[pPlaceholder->u16Id];
      // Goes on behind the keyword in the source text, so the inserted value is never looked at
      // again.
      i += std::strlen(pPlaceholder->pKeyword);
    } else {
      strOut += strText[i++];
    }
  }
  return strOut;
}

bool bIsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::vector<String> SplitWords(const String& strText) {
  std::vector<String> words;
  String strWord;
  bool bInWord = false;  // a quote starts a word even when nothing follows
  bool bQuoted = false;
  for (std::size_t i = 0; i < strText.size();) {
    const char c = strText[i];
    if (c == '\\') {
      const std::size_t szEnd = std::min(strText.find_first_not_of('\\', i), strText.size());
      const std::size_t szRun = szEnd - i;
      const bool bBeforeQuote = szEnd < strText.size() && strText[szEnd] == '"';
      // Three backslashes before a quote give one backslash and a plain quote; two give one
      // backslash and leave the quote at i for the next round, which then toggles quoting.
      strWord.append(bBeforeQuote ? szRun / 2 : szRun, '\\');
      i = szEnd;
      if (bBeforeQuote && szRun % 2 == 1) strWord += strText[i++];
      bInWord = true;
    } else if (c == '"') {
      if (bQuoted && i + 1 < strText.size() && strText[i + 1] == '"') {
        strWord += '"';
        i += 2;
      } else {
        bQuoted = !bQuoted;
        ++i;
      }
      bInWord = true;
    } else if (bIsBlank(c) && !bQuoted) {
      if (bInWord) words.push_back(std::move(strWord));
      // A moved-from string has unspecified content, so it is emptied before the next word.
      strWord.clear();
      bInWord = false;
      ++i;
    } else {
      strWord += c;
      bInWord = true;
      ++i;
    }
  }
  // A quote left open runs to the end of the text and still yields its word.
  if (bInWord) words.push_back(std::move(strWord));
  return words;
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

std::vector<String> GetProgramWords(const String& strParameters, const TPlaceholderValues& values) {
  std::vector<String> words = SplitWords(strParameters);
  for (String& strWord : words) strWord = strReplaceOnce(strWord, values);
  return words;
}

String strGetCommandLine(const String& strProgramName, const String& strParameters, const TPlaceholderValues& values) {
  // The text is not split here, so the quotes and backslashes of the parameters show as typed.
  return "\"" + strProgramName + "\" " + strReplaceOnce(strParameters, values);
}
