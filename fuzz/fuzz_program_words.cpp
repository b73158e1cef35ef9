// The program word builder on random templates and values: the first eight
// texts of the input are the placeholders' values, the rest the parameter
// template. The words are built twice, once with the values and once with
// plain markers in their place; putting the values in place of the markers
// must give exactly the first words, so no value was split, joined with
// its neighbours, read as quotes or backslashes, or searched for keywords.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "automation/Actiontexts.h"

namespace {

// No blank, quote, backslash or "$": nothing the builder reads as syntax.
String strMarker(std::size_t szId) { return String("\x01") + static_cast<char>('A' + szId) + '\x01'; }

String strPutValues(String strWord, const TPlaceholderValues& values) {
  String strOut;
  for (std::size_t i = 0; i < strWord.size();) {
    if (strWord[i] == '\x01' && i + 2 < strWord.size() && strWord[i + 2] == '\x01') {
      strOut += values[static_cast<std::size_t>(strWord[i + 1] - 'A')];
      i += 3;
    } else {
      strOut += strWord[i++];
    }
  }
  return strOut;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t szSize) {
  FuzzedDataProvider input(pData, szSize);
  TPlaceholderValues values;
  for (String& strValue : values) strValue = input.ConsumeRandomLengthString();
  String strTemplate = input.ConsumeRemainingBytesAsString();
  // The markers' byte must come from the markers alone.
  std::replace(strTemplate.begin(), strTemplate.end(), '\x01', 'x');

  TPlaceholderValues markers;
  for (std::size_t i = 0; i < markers.size(); ++i) markers[i] = strMarker(i);
  const std::vector<String> words = GetProgramWords(strTemplate, values);
  const std::vector<String> marked = GetProgramWords(strTemplate, markers);
  if (words.size() != marked.size()) std::abort();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (strPutValues(marked[i], values) != words[i]) std::abort();
  }
  return 0;
}
