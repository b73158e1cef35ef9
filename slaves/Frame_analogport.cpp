/*
 * Turns hints on for the analog panels and makes the short value text for their edits.
 */
#include "slaves/Frame_analogport.h"

#include <charconv>

namespace {

constexpr std::size_t kShownCharacters = 5;

}  // namespace

TTAnalogPortFrame::TTAnalogPortFrame(TComponent* AOwner, TVexonPort* pPort) : TPortFrame(AOwner, pPort) {
  SetShowHint(true);
}

String TTAnalogPortFrame::strShortValueText(double dValue) {
  char acText[64];
  const auto result =
      std::to_chars(acText, acText + sizeof(acText), dValue, std::chars_format::general, 15);
  String strText(acText, result.ptr);
  for (char& c : strText) {
    if (c == '.') c = DecimalSeparator;
  }
  // Cuts without rounding: 12.3456 becomes "12.34". 1234.56 is first cut to "1234." and then loses
  // the separator.
  if (strText.size() > kShownCharacters) strText.resize(kShownCharacters);
  if (!strText.empty() && (strText.back() == '.' || strText.back() == ',')) strText.pop_back();
  return strText;
}
