// The slave addresses (slave IDs) in use on this PC.
#pragma once

#include <cstdint>
#include <vector>

// Owned by the main window and used on the GUI thread only. IDs are kept in
// the order of addition, unsorted; the same ID may stand in it twice (each
// vRemoveSID takes one away). vAddSID records any value; u32AddFreeSID
// hands out only radio addresses 1 to MAX_FREE_SID.
class TSIDList {
 public:
  // The highest address u32AddFreeSID gives out.
  static constexpr std::uint32_t MAX_FREE_SID = 127;
  // u32AddFreeSID's answer when 1 to MAX_FREE_SID are all taken; 0 is never
  // handed out as a free address.
  static constexpr std::uint32_t NO_FREE_SID = 0;

  void vAddSID(std::uint32_t u32ID);
  bool bContainsSID(std::uint32_t u32ID) const;
  // The smallest address from 1 that is not in the list, recorded and
  // returned; NO_FREE_SID, with nothing recorded, when none is free.
  std::uint32_t u32AddFreeSID();
  // Removes the first occurrence; an ID not in the list changes nothing.
  void vRemoveSID(std::uint32_t u32ID);

 private:
  std::vector<std::uint32_t> IDs;
};
