// Scratch files and folders of the fuzz targets. The scratch file a target
// writes each input to, for code that reads files, lies in memory (/dev/shm)
// where there is one, so that the file system costs no more than the code
// under test. Both are removed at the process's end.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// A fresh folder under /tmp (pszPrefix plus random letters), with a trailing
// '/', removed with what it holds at the process's end: the program
// directory of a target that runs the main window or links COM ports.
inline std::string strScratchFolder(const char* pszPrefix) {
  static std::string strFolder;
  std::string strTemplate = std::string("/tmp/") + pszPrefix + "-XXXXXX";
  if (mkdtemp(strTemplate.data()) == nullptr) std::abort();
  strFolder = strTemplate + "/";
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(strFolder, error);
  });
  return strFolder;
}
