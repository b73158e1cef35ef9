// The application's message loop, in a binary of its own: once the main
// form closes, the application stays terminated.
#include <gtest/gtest.h>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/MessageBoxRecorder.h"

namespace {

TEST(Application, RunsTheLoopUntilTheMainFormClosesAndSurvivesHandlerFaults) {
  TMessageBoxRecorder& recorder = *TMessageBoxRecorder::pGetInstalled();
  Application->SetTitle("PARVOLANE RO Rev");
  EXPECT_EQ(Application->Title(), "PARVOLANE RO Rev");

  TForm* pMain = nullptr;
  TForm* pOther = nullptr;
  Application->CreateForm(pMain);
  Application->CreateForm(pOther);
  EXPECT_EQ(Application->MainForm(), pMain);

  int iShown = 0;
  pMain->OnShow = [&](TObject*) {
    ++iShown;
    throw Exception("Settings.dat is damaged");
  };
  int iTicks = 0;
  TTimer timer(nullptr);
  timer.SetInterval(10);
  timer.OnTimer = [&](TObject*) {
    // Each tick faults too; the loop goes on to the next one.
    if (++iTicks < 3) throw Exception("tick " + std::to_string(iTicks));
    pOther->Close();  // another form closing leaves the loop running
    pMain->Close();
  };
  Application->Run();

  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(iShown, 1);
  EXPECT_EQ(iTicks, 3);
  EXPECT_FALSE(pMain->Visible());
  EXPECT_EQ(recorder.GetTexts(), (std::vector<String>{"Settings.dat is damaged", "tick 1", "tick 2"}));
}

}  // namespace
