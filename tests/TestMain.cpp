// The main of every test binary: the application object on the offscreen
// platform, and a message-box and a file-dialog recorder in place of the real
// boxes and dialogs, emptied before each test, so that no test ever blocks on
// a modal box. Tests reach them through TMessageBoxRecorder::pGetInstalled()
// and TFileDialogRecorder::pGetInstalled().
// A folder's test files share one program; "--test_file=<stem>" runs only the
// tests of <stem>.cpp, so that ctest lists and runs each file on its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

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

// The gtest filter naming every test of the file <stem>.cpp; "" when none.
std::string strFileFilter(const std::string& strStem) {
  std::string strFilter;
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const ::testing::TestInfo& info = *suite.GetTestInfo(j);
      if (std::filesystem::path(info.file()).stem() != strStem) continue;
      if (!strFilter.empty()) strFilter += ':';
      strFilter += std::string(suite.name()) + "." + info.name();
    }
  }
  return strFilter;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  const char* const pszFileFlag = "--test_file=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], pszFileFlag, std::strlen(pszFileFlag)) != 0) continue;
    const std::string strStem = argv[i] + std::strlen(pszFileFlag);
    const std::string strFilter = strFileFilter(strStem);
    if (strFilter.empty()) {
      std::cerr << "No test comes from " << strStem << ".cpp\n";
      return 1;
    }
    GTEST_FLAG_SET(filter, strFilter);
  }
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
