// The main of every test binary: the application object on the offscreen
// platform, and a message-box and a file-dialog recorder in place of the real
// boxes and dialogs, emptied before each test, so that no test ever blocks on
// a modal box. Tests reach them through TMessageBoxRecorder::pGetInstalled()
// and TFileDialogRecorder::pGetInstalled().
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/FileDialogRecorder.h"
#include "platform/Forms.h"
#include "platform/MessageBoxRecorder.h"

namespace {

class TResetRecorder : public ::testing::EmptyTestEventListener {
 public:
  TResetRecorder(TMessageBoxRecorder& recorder, TFileDialogRecorder& files)
      : m_Recorder(recorder), m_Files(files) {}
  void OnTestStart(const ::testing::TestInfo&) override {
    m_Recorder.vReset();
    m_Files.vReset();
  }

 private:
  TMessageBoxRecorder& m_Recorder;
  TFileDialogRecorder& m_Files;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  TMessageBoxRecorder recorder;
  vInstallMessageBoxSeam(&recorder);
  TFileDialogRecorder files;
  vInstallFileDialogSeam(&files);
  int result = 0;
  {
    TApplication application(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TResetRecorder(recorder, files));
    result = RUN_ALL_TESTS();
  }
  vInstallFileDialogSeam(nullptr);
  vInstallMessageBoxSeam(nullptr);
  return result;
}
