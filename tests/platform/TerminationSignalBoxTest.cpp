// A termination signal while a box is open (as at start-up, when a box
// comes before the message loop runs) closes the box as cancelled; boxes
// asked afterwards answer at once, and the main form closes as usual. In a
// binary of its own: the loop runs once a process, and the ending is for
// good.
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "tests/WaitBound.h"

namespace {

TEST(TerminationSignal, ClosesOpenBoxesAndNoLaterBoxWaits) {
  TMessageBoxSeam* pRecorder = pGetMessageBoxSeam();
  vInstallMessageBoxSeam(nullptr);  // real boxes, on the offscreen screen
  TForm* pMain = nullptr;
  Application->CreateForm(pMain);
  int iOpenAnswer = -1;
  int iLaterAnswer = -1;
  int iClosed = 0;
  pMain->OnShow = [&](TObject*) { iOpenAnswer = MessageDlg("The folder is read-only", mtError, TMsgDlgButtons{mbOK}); };
  pMain->OnClose = [&](TObject*, TCloseAction&) {
    ++iClosed;
    iLaterAnswer = MessageDlg("Save?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo});
  };
  TTimer signal(nullptr);
  signal.SetInterval(10);
  signal.OnTimer = [&](TObject*) {
    signal.SetEnabled(false);
    raise(SIGTERM);
  };
  // Only a broken build gets here: it ends the loops instead of hanging.
  bool bBoundReached = false;
  TTimer bound(nullptr);
  bound.SetInterval(static_cast<int>(std::chrono::milliseconds(WAIT_BOUND).count()));
  bound.OnTimer = [&](TObject*) {
    bBoundReached = true;
    Application->Terminate();
  };
  signal.SetEnabled(true);
  bound.SetEnabled(true);
  Application->Run();
  vInstallMessageBoxSeam(pRecorder);

  EXPECT_FALSE(bBoundReached);
  EXPECT_EQ(iOpenAnswer, mrOk);
  EXPECT_EQ(iClosed, 1);
  EXPECT_EQ(iLaterAnswer, mrNo);
  EXPECT_TRUE(Application->Terminated());
  String strValue = "kept";
  EXPECT_FALSE(InputQuery("Name", "Name:", strValue));
  EXPECT_EQ(strValue, "kept");
}

}  // namespace
