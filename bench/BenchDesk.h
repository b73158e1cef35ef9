// What the benchmarks of whole desks share: a temporary program directory
// and the main window with its tool windows, shown at a size, as the
// program starts them; all ended and removed with the object. GUI thread,
// while the application object lives.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "shell/Main.h"
#include "tests/shell/ToolWindows.h"

class TBenchDesk {
 public:
  TBenchDesk(int iWidth, int iHeight) {
    char szTemplate[] = "/tmp/parvolane-bench-XXXXXX";
    m_Dir = mkdtemp(szTemplate);
    vSetExecutableDir(m_Dir.string());
    pForm = new TMainForm(Application);
    m_pTools = std::make_unique<TToolWindows>();
    pForm->SetBounds(0, 0, iWidth, iHeight);
    pForm->Show();
  }
  ~TBenchDesk() {
    pForm->Close();
    m_pTools.reset();
    delete pForm;
    vSetExecutableDir(String());
    std::error_code error;
    std::filesystem::remove_all(m_Dir, error);
  }
  TBenchDesk(const TBenchDesk&) = delete;
  TBenchDesk& operator=(const TBenchDesk&) = delete;

  const std::filesystem::path& Dir() const { return m_Dir; }

  TMainForm* pForm = nullptr;

 private:
  std::filesystem::path m_Dir;
  std::unique_ptr<TToolWindows> m_pTools;
};
