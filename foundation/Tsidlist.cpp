/*
 * Linear searches over the unsorted ID vector; a free address is found by probing upward from 1,
 * so with 1, 2 and 4 recorded, u32AddFreeSID records and returns 3.
 */
#include "foundation/Tsidlist.h"

#include <algorithm>

void TSIDList::vAddSID(std::uint32_t u32ID) { IDs.push_back(u32ID); }

bool TSIDList::bContainsSID(std::uint32_t u32ID) const {
  return std::find(IDs.begin(), IDs.end(), u32ID) != IDs.end();
}

std::uint32_t TSIDList::u32AddFreeSID() {
  for (std::uint32_t u32Candidate = 1; u32Candidate <= MAX_FREE_SID; ++u32Candidate) {
    if (!bContainsSID(u32Candidate)) {
      vAddSID(u32Candidate);
      return u32Candidate;
    }
  }
  return NO_FREE_SID;
}

void TSIDList::vRemoveSID(std::uint32_t u32ID) {
  const auto found = std::find(IDs.begin(), IDs.end(), u32ID);
  if (found != IDs.end()) IDs.erase(found);
}
