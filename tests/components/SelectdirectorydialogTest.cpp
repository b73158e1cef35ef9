/*
 * Exercises a directory-picking window against a real temporary directory tree. The fixture makes
 * a root with two subfolders, points the window's list at it and removes the tree at the end. Most
 * tests call the button handlers directly; the answers to their prompts must be queued in the
 * message box recorder beforehand, and its records then show what was asked. The Execute test runs
 * the dialog modally instead, with a timer pressing the buttons.
 */
#include "components/Selectdirectorydialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/MessageBoxRecorder.h"
#include "tests/components/ModalDriver.h"

namespace {

namespace fs = std::filesystem;

class SelectdirectorydialogTest : public ::testing::Test {
 protected:
  SelectdirectorydialogTest() {
    char pattern[] = "/tmp/selectdirXXXXXX";
    // mkdtemp fills in the X characters in place, which is why the pattern is a writable array,
    // and creates the directory, so each test has a tree of its own.
    root = mkdtemp(pattern);
    fs::create_directory(root + "/alpha");
    fs::create_directory(root + "/beta");
    window.DirectoryListBox->SetDirectory(root);
  }
  ~SelectdirectorydialogTest() override { fs::remove_all(root); }

  TMessageBoxRecorder& boxes() { return *TMessageBoxRecorder::pGetInstalled(); }
  // Gives -1 for a name that is not listed, which the delete test uses to see that the list was
  // refreshed.
  int iIndexOf(const String& strName) {
    for (int i = 0; i < window.DirectoryListBox->Count(); ++i) {
      if (window.DirectoryListBox->Items(i) == strName) return i;
    }
    return -1;
  }

  String root;
  TSelectDirForm window{nullptr};
};

TEST_F(SelectdirectorydialogTest, ListsSubdirectoriesAfterTheParentEntry) {
  ASSERT_EQ(window.DirectoryListBox->Count(), 3);
  EXPECT_EQ(window.DirectoryListBox->Items(0), "..");
  EXPECT_EQ(window.DirectoryListBox->Items(1), "alpha");
  EXPECT_EQ(window.DirectoryListBox->Items(2), "beta");
}

TEST_F(SelectdirectorydialogTest, ExecuteOkGivesTheListsDirectoryCancelEmptiesIt) {
  TSelectDirDialog dialog(nullptr);
  dialog.InitialDir = root;
  {
    // The driver must exist before Execute, which returns once the window has closed. The
    // enclosing block destroys it, timer included, before the second run sets up its own.
    TModalDriver driver([&] { return dialog.pGetWindow() != nullptr; }, [&] {
      TSelectDirForm& w = *dialog.pGetWindow();
      EXPECT_EQ(w.Caption(), "Select Directory");
      w.DirectoryListBox->SetItemIndex(1);
      // Entry 1 is alpha, after the parent entry. Opening it makes it the list's directory, which
      // OK then hands back.
      w.DirectoryListBox->OpenCurrent();
      w.OkButton->Click();
    });
    EXPECT_TRUE(dialog.Execute());
  }
  EXPECT_EQ(dialog.Dir, root + "/alpha");
  TModalDriver driver([&] { return dialog.pGetWindow() != nullptr; },
                      [&] { dialog.pGetWindow()->CancelButton->Click(); });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Dir, "");
}

TEST_F(SelectdirectorydialogTest, NewFolder) {
  boxes().vQueueInput("gamma");
  window.NewFolderButtonClick(nullptr);
  EXPECT_TRUE(fs::is_directory(root + "/gamma"));
  // Index 0 belongs to the parent entry and -1 would mean not listed, so a new folder is found at
  // 1 or later.
  EXPECT_GE(iIndexOf("gamma"), 1);
  ASSERT_EQ(boxes().GetRecords().size(), 1u);
  EXPECT_EQ(boxes().GetRecords()[0].Input.Caption, "Create new folder");
  EXPECT_EQ(boxes().GetRecords()[0].Input.Prompt, "Insert name");
  EXPECT_EQ(boxes().GetRecords()[0].Input.Value, "NewFolder");

  boxes().vReset();
  boxes().vQueueInput("gamma");
  window.NewFolderButtonClick(nullptr);
  boxes().vQueueInput("");
  window.NewFolderButtonClick(nullptr);
  boxes().vQueueInputCancel();
  window.NewFolderButtonClick(nullptr);
  boxes().vQueueInput("no/such/place");
  window.NewFolderButtonClick(nullptr);
  // Four attempts leave three messages: an existing name, an empty name and a path whose parents
  // do not exist are each reported, while a cancelled prompt stays silent.
  EXPECT_EQ(boxes().GetTexts(), (std::vector<String>{"Directory already exists!", "Invalid filename!",
                                                      "Cannot create new folder!"}));
}

TEST_F(SelectdirectorydialogTest, DeleteFolder) {
  window.DirectoryListBox->SetItemIndex(0);
  window.DeleteFolderButtonClick(nullptr);  // the parent entry: nothing asked
  EXPECT_TRUE(boxes().GetRecords().empty());

  window.DirectoryListBox->SetItemIndex(iIndexOf("alpha"));
  boxes().vQueueAnswer(mrNo);
  window.DeleteFolderButtonClick(nullptr);
  EXPECT_TRUE(fs::exists(root + "/alpha"));
  EXPECT_EQ(boxes().GetTexts(), (std::vector<String>{"Are you sure you want to delete folder alpha ?"}));

  boxes().vReset();
  boxes().vQueueAnswer(mrYes);
  window.DeleteFolderButtonClick(nullptr);
  EXPECT_FALSE(fs::exists(root + "/alpha"));
  EXPECT_EQ(iIndexOf("alpha"), -1);

  // With a folder inside, beta is not removed even after Yes. The question is recorded first and
  // the failure after it, so the last text is the one to check.
  fs::create_directory(root + "/beta/inner");
  window.DirectoryListBox->SetItemIndex(iIndexOf("beta"));
  boxes().vReset();
  boxes().vQueueAnswer(mrYes);
  window.DeleteFolderButtonClick(nullptr);
  EXPECT_TRUE(fs::exists(root + "/beta"));
  EXPECT_EQ(boxes().GetTexts().back(), "Cannot delete folder beta!");
}

TEST_F(SelectdirectorydialogTest, UnreadableDriveGoesBack) {
  window.DriveComboBox->Items()->Add(root + "/missing");
  window.DriveComboBox->vUpdateItems();
  window.DriveComboBox->SetItemIndex(1);
  EXPECT_EQ(boxes().GetTexts(), (std::vector<String>{"Cannot read drive " + root + "/missing: !"}));
  // The failed choice is undone on both sides: the list keeps its directory and the drive box goes
  // back to its former entry.
  EXPECT_EQ(window.DirectoryListBox->Directory(), root);
  EXPECT_EQ(window.DriveComboBox->Drive(), "/");
  // The drive already reads "/", yet choosing it again still moves the list there from the test's
  // root.
  window.DriveComboBox->SetItemIndex(0);
  EXPECT_EQ(window.DirectoryListBox->Directory(), "/");
}

}  // namespace
