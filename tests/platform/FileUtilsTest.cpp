/*
 * Checks how paths are split and rebuilt as plain text, how files are told from directories on
 * disk, and where the program's own folder is taken to be. The disk test works in a temporary
 * directory. The current directory and the executable folder belong to the whole process, so the
 * tests that change them also put them back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/SysUtils.h"

TEST(FilePaths, SplitAtTheLastSlash) {
  // The path keeps its closing slash, so path and name joined give the input again.
  EXPECT_EQ(ExtractFilePath("/opt/app/Settings.dat"), "/opt/app/");
  EXPECT_EQ(ExtractFileName("/opt/app/Settings.dat"), "Settings.dat");
  EXPECT_EQ(ExtractFilePath("Settings.dat"), "");
  EXPECT_EQ(ExtractFileName("Settings.dat"), "Settings.dat");
  EXPECT_EQ(ExtractFileName("/opt/app/"), "");
}

TEST(FilePaths, ChangeFileExtTouchesTheFileNameOnly) {
  EXPECT_EQ(ChangeFileExt("/a/work.vwp", ".xml"), "/a/work.xml");
  EXPECT_EQ(ChangeFileExt("/a/work", ".vwp"), "/a/work.vwp");
  // A dot in a directory name is no extension; the new one is appended to "work".
  EXPECT_EQ(ChangeFileExt("/a.b/work", ".vwp"), "/a.b/work.vwp");
  EXPECT_EQ(ChangeFileExt("x.tar.gz", ""), "x.tar");
}

TEST(FilePaths, ExtractFileExtTakesTheLastDotOfTheFileName) {
  EXPECT_EQ(ExtractFileExt("/a/work.vwp"), ".vwp");
  EXPECT_EQ(ExtractFileExt("x.tar.gz"), ".gz");
  EXPECT_EQ(ExtractFileExt("/a.b/work"), "");
  EXPECT_EQ(ExtractFileExt("work."), ".");
}

TEST(Files, ExistenceTellsFilesFromDirectories) {
  // mkdtemp writes the final name over the Xs, so it needs a writable array.
  char dirTemplate[] = "/tmp/platform-files-XXXXXX";
  const String strDir = mkdtemp(dirTemplate);
  const String strFile = strDir + "/f.txt";
  // The unnamed stream is closed at the end of this statement, so the file is on disk before the
  // checks.
  std::ofstream(strFile) << "x";

  EXPECT_TRUE(FileExists(strFile));
  EXPECT_FALSE(FileExists(strDir));
  EXPECT_TRUE(DirectoryExists(strDir));
  EXPECT_FALSE(DirectoryExists(strFile));
  EXPECT_FALSE(FileExists(strDir + "/missing"));

  const String strOld = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(strDir));
  EXPECT_TRUE(FileExists("f.txt"));
  EXPECT_FALSE(SetCurrentDir(strDir + "/missing"));
  ASSERT_TRUE(SetCurrentDir(strOld));

  // The file goes first, because rmdir removes only an empty directory.
  unlink(strFile.c_str());
  rmdir(strDir.c_str());
}

TEST(Files, ExecutablePathNamesThisProgram) {
  const String strPath = ParamStr0();
  EXPECT_TRUE(FileExists(strPath));
  EXPECT_EQ(strExecutableDir(), ExtractFilePath(strPath));
  EXPECT_EQ(strExecutableDir().back(), '/');

  // A test or host may keep the program's files in a folder of its own.
  vSetExecutableDir("/tmp/norva-program");
  // A missing closing slash is added, and one already there is not doubled.
  EXPECT_EQ(strExecutableDir(), "/tmp/norva-program/");
  vSetExecutableDir("/tmp/other/");
  EXPECT_EQ(strExecutableDir(), "/tmp/other/");
  vSetExecutableDir("");
  EXPECT_EQ(strExecutableDir(), ExtractFilePath(strPath));
}
