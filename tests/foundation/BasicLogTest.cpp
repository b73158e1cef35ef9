/*
 * Checks a bounded text log, its lines and the collection that owns such logs by name. Lines go in
 * through vAddMessage and are read back by index, oldest first, with a null pointer right after
 * the last one. The collection test adds a log, keeps the pointer it gets back and uses that
 * pointer to see which later calls leave the log alone.
 */
#include <gtest/gtest.h>

#include "foundation/Tbasiclog.h"
#include "foundation/Tbasiclogcollection.h"
#include "foundation/Tbasiclogitem.h"

namespace {

std::vector<String> Texts(const TBasicLog& log) {
  std::vector<String> texts;
  for (std::uint32_t i = 0; i < log.u32GetCount(); ++i) texts.push_back(log.pGetItem(i)->strText);
  return texts;
}

// Before each addition the oldest lines go while more than maximum - 10
// remain; a maximum below 10 becomes 11.
TEST(BasicLog, KeepsAtMostMaximumLessNineLines) {
  // With maximum 20 the log is cut to 10 lines before an addition, so it settles at 11. Maximum 5
  // acts as 11, which leaves 1 line before the addition and 2 after it.
  const struct {
    std::uint32_t maximum;
    int additions;
    std::uint32_t count;
  } cases[] = {{100, 200, 91}, {100, 91, 91}, {100, 50, 50}, {10, 5, 1},
               {5, 7, 2},      {0, 3, 2},     {11, 4, 2},    {20, 30, 11}};
  for (const auto& c : cases) {
    TBasicLog log("Log", c.maximum);
    for (int i = 0; i < c.additions; ++i) log.vAddMessage(std::to_string(i));
    ASSERT_EQ(log.u32GetCount(), c.count) << "maximum " << c.maximum;
    // The newest lines survive, oldest first.
    for (std::uint32_t i = 0; i < c.count; ++i) {
      // After 200 additions with 91 lines kept, index 0 holds "109", because 200 - 91 + 0 = 109.
      EXPECT_EQ(log.pGetItem(i)->strText, std::to_string(c.additions - c.count + i));
    }
    EXPECT_EQ(log.pGetItem(c.count), nullptr);
  }
}

TEST(BasicLog, LineCarriesDateTimeAndText) {
  // The 999 milliseconds are cut off, not rounded, so the time stays at 58 seconds.
  const TBasicLogItem line("hello", EncodeDate(2025, 1, 31) + EncodeTime(23, 59, 58, 999));
  EXPECT_EQ(line.strDate, "31.01.2025");
  EXPECT_EQ(line.strTime, "23:59:58");
  EXPECT_EQ(line.strText, "hello");

  TBasicLog log("CommStackLog", 100);
  log.vAddMessage("now");
  const TBasicLogItem* pLine = log.pGetItem(0);
  ASSERT_NE(pLine, nullptr);
  // The current time can't be predicted, so these checks cover the shape of the texts and not
  // their values.
  EXPECT_EQ(pLine->strDate.size(), 10u);
  EXPECT_EQ(pLine->strTime.size(), 8u);
  EXPECT_EQ(pLine->strTime[2], ':');
  EXPECT_EQ(log.strGetName(), "CommStackLog");
}

TEST(BasicLogCollection, FindsLogsByExactName) {
  TBasicLogCollection logs;
  EXPECT_EQ(logs.pGetLog("CommStackLog"), nullptr);
  logs.vAddLog("CommStackLog");
  TBasicLog* pLog = logs.pGetLog("CommStackLog");
  ASSERT_NE(pLog, nullptr);
  pLog->vAddMessage("kept");
  // Adding a name that is already held leaves the old log and its lines in place, so pointers
  // handed out earlier stay usable.
  logs.vAddLog("CommStackLog");
  EXPECT_EQ(logs.pGetLog("CommStackLog"), pLog);
  EXPECT_EQ(Texts(*pLog), std::vector<String>{"kept"});
  EXPECT_EQ(logs.pGetLog("commstacklog"), nullptr);

  // Made with maximum 100.
  for (int i = 0; i < 150; ++i) pLog->vAddMessage("x");
  EXPECT_EQ(pLog->u32GetCount(), 91u);

  // An empty name is stored under a random key, so it is never found by name.
  logs.vAddLog("");
  EXPECT_EQ(logs.pGetLog(""), nullptr);
}

}  // namespace
