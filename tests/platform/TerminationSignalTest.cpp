// A termination signal while the message loop runs closes the main form as
// its close box does, in a binary of its own (the loop runs once a process).
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

namespace {

TEST(TerminationSignal, ClosesTheMainFormThroughItsCloseHandler) {
  TForm* pMain = nullptr;
  Application->CreateForm(pMain);
  int iClosed = 0;
  pMain->OnClose = [&](TObject*, TCloseAction&) { ++iClosed; };
  TTimer timer(nullptr);
  timer.SetInterval(10);
  timer.OnTimer = [&](TObject*) {
    timer.SetEnabled(false);
    raise(SIGTERM);
  };
  Application->Run();

  EXPECT_EQ(iClosed, 1);
  EXPECT_TRUE(Application->Terminated());
  // After the loop the signal's default action is back.
  struct sigaction action {};
  sigaction(SIGTERM, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
}

}  // namespace
