// Test helper: a fresh temporary folder as the program directory for the
// test's lifetime; the program keeps its files there and finds its serial
// ports in its folder devices/.
#pragma once

#include <filesystem>

#include "platform/SysUtils.h"

class TTestProgramDir {
 public:
  TTestProgramDir() {
    char szTemplate[] = "/tmp/parvolane-XXXXXX";
    m_Path = mkdtemp(szTemplate);
    m_strPrevious = GetCurrentDir();
    vSetExecutableDir(strPath());
  }
  ~TTestProgramDir() {
    vSetExecutableDir(String());
    SetCurrentDir(m_strPrevious);
    std::error_code error;
    std::filesystem::remove_all(m_Path, error);
  }
  TTestProgramDir(const TTestProgramDir&) = delete;
  TTestProgramDir& operator=(const TTestProgramDir&) = delete;

  // With a trailing '/'.
  String strPath() const { return m_Path.string() + "/"; }

 private:
  std::filesystem::path m_Path;
  String m_strPrevious;
};
