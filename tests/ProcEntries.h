// What the process holds, as /proc shows it: tests and fuzz targets count
// threads and descriptors before and after, to see that nothing stayed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>

// The entries of a /proc/self folder: "task" for the threads, "fd" for the
// descriptors.
inline std::size_t szProcEntries(const char* pszFolder) {
  const std::filesystem::directory_iterator entries(std::string("/proc/self/") + pszFolder);
  return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}
