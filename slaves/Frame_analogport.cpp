#include "slaves/Frame_analogport.h"

#include <charconv>

namespace {

constexpr std::size_t kShownCharacters = 5;

}  // namespace

TTAnalogPortFrame::TTAnalogPortFrame(TComponent* AOwner) : TPortFrame(AOwner) {
  SetShowHint(true);
  TVexonPort* pPort = pGetPort();
  pPort->u8Kind = TVexonPort::KIND_ANALOG;
  pPort->vSetLabel("Analog Port");
  pPort->vSetUnit("%");
  pPort->vSetMaxValue(100);
  pPort->vSetMinValue(0);
  pPort->vSetHighAlarmValue(100);
  pPort->vSetLowAlarmValue(0);
  pPort->u32RawMin = RAW_MIN;
  pPort->u32RawMax = RAW_MAX;
  pPort->u32FullScaleRaw = FULL_SCALE_RAW;
}

String TTAnalogPortFrame::strShortValueText(double dValue) {
  char acText[64];
  const auto result =
      std::to_chars(acText, acText + sizeof(acText), dValue, std::chars_format::general, 15);
  String strText(acText, result.ptr);
  for (char& c : strText) {
    if (c == '.') c = DecimalSeparator;
  }
  if (strText.size() > kShownCharacters) strText.resize(kShownCharacters);
  if (!strText.empty() && (strText.back() == '.' || strText.back() == ',')) strText.pop_back();
  return strText;
}
