// The main of every test binary: the application object on the offscreen
// platform, and a message-box recorder in place of the real boxes, emptied
// before each test, so that no test ever blocks on a modal box. Tests reach
// it through TMessageBoxRecorder::pGetInstalled().
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Forms.h"
#include "platform/MessageBoxRecorder.h"

namespace {

class TResetRecorder : public ::testing::EmptyTestEventListener {
 public:
  explicit TResetRecorder(TMessageBoxRecorder& recorder) : m_Recorder(recorder) {}
  void OnTestStart(const ::testing::TestInfo&) override { m_Recorder.vReset(); }

 private:
  TMessageBoxRecorder& m_Recorder;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  TMessageBoxRecorder recorder;
  vInstallMessageBoxSeam(&recorder);
  int result = 0;
  {
    TApplication application(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TResetRecorder(recorder));
    result = RUN_ALL_TESTS();
  }
  vInstallMessageBoxSeam(nullptr);
  return result;
}
