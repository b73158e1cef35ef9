// The application object a fuzz target of windows needs, on the offscreen
// platform, made once in LLVMFuzzerInitialize.
#pragma once

#include <cstdlib>

#include "platform/Forms.h"
#include "platform/HandOverQueue.h"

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
