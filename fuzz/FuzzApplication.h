// The application object a fuzz target of windows needs, on the offscreen
// platform, made once in LLVMFuzzerInitialize; and the main window of the
// targets that drive it.
#pragma once

#include <cstdlib>
#include <filesystem>

#include "fuzz/FuzzScratch.h"
#include "platform/Forms.h"
#include "platform/HandOverQueue.h"
#include "platform/SysUtils.h"
#include "shell/Main.h"
#include "tests/shell/ToolWindows.h"

// Lives to the end of the process: Qt's font caches must not be torn down by
// static destruction after the application object is gone.
inline TApplication* pStartFuzzApplication(char*** pArgv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char* argv[] = {(*pArgv)[0], nullptr};
  static TApplication* pApplication = [] {
    auto* pMade = new TApplication(argc, argv);
    // The targets' peers keep their threads when libFuzzer exits; from then
    // on their hand-overs are refused, not posted into a Qt being torn down.
    std::atexit(vCloseHandOvers);
    return pMade;
  }();
  return pApplication;
}

// The main window, shown, with its tool windows, in a fresh program directory
// (a scratch folder named after pszPrefix); held, like them, for the
// process's life. Showing it loads the settings, which makes the program
// directory the current one, as the program does. libFuzzer reads its corpus
// folders after LLVMFuzzerInitialize and writes its findings into the
// current directory, so the folder the target was started in becomes the
// current one again.
inline TMainForm* pShowFuzzMainForm(TApplication* pApplication, const char* pszPrefix) {
  const std::filesystem::path startFolder = std::filesystem::current_path();
  vSetExecutableDir(strScratchFolder(pszPrefix));
  [[maybe_unused]] static TToolWindows* pTools = new TToolWindows();
  auto* pForm = new TMainForm(pApplication);
  pForm->Show();
  std::filesystem::current_path(startFolder);
  return pForm;
}
