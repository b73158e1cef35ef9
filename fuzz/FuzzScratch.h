// The scratch file a fuzz target writes each input to, for code that reads
// files: in memory (/dev/shm) where there is one, so that the file system
// costs no more than the code under test; removed at the process's end.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

// One path per target and process (name: the target's, plus any extension).
inline const std::string& strScratchPath(const char* pszName) {
  static const std::string strPath = [pszName] {
    const std::string strDir = access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/";
    return strDir + pszName + "." + std::to_string(getpid());
  }();
  static const bool bRemoveAtExit = [] { return std::atexit([] { std::remove(strPath.c_str()); }) == 0; }();
  (void)bRemoveAtExit;
  return strPath;
}

// Replaces the scratch file's contents with the bytes (plainly, no flush to
// the disk).
inline void vWriteScratch(const std::string& strPath, std::string_view bytes) {
  std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
