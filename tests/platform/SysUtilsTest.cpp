#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/HeapInUse.h"
#include "tests/platform/EventPump.h"

TEST(StrToInt, AcceptsDecimalAndHexadecimalForms) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"0", 0},           {"42", 42},          {"-17", -17},
               {"+8", 8},          {"  12", 12},        {"$FF", 255},
               {"0x1a", 26},       {"-$10", -16},       {"2147483647", 2147483647},
               {"-2147483648", INT32_MIN}, {"$FFFFFFFF", -1}};
  for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RefusesNonNumbersWithTheLibraryText) {
  for (const char* text : {"", " ", "12 ", "1.5", "abc", "-", "$", "2147483648", "-2147483649",
                           "$100000000", "0x"}) {
    try {
      StrToInt(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EConvertError& error) {
      EXPECT_EQ(error.Message, "'" + String(text) + "' is not a valid integer value");
    }
  }
  EXPECT_EQ(StrToIntDef("x1", -5), -5);
  EXPECT_EQ(StrToIntDef("31", -5), 31);
}

TEST(IntToStr, WritesEveryIntegerWidth) {
  EXPECT_EQ(IntToStr(-12), "-12");
  EXPECT_EQ(IntToStr(std::int64_t{-9000000000}), "-9000000000");
  EXPECT_EQ(IntToStr(std::uint32_t{4000000000u}), "4000000000");
}

TEST(IntToHex, PadsAndUsesTheValuesOwnWidthForNegatives) {
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x1234, 2), "1234");
  EXPECT_EQ(IntToHex(0, 0), "0");
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(std::int64_t{-2}, 1), "FFFFFFFFFFFFFFFE");
  EXPECT_EQ(IntToHex(std::uint8_t{0xAB}, 4), "00AB");
}

TEST(TextCase, ChangesAsciiLettersOnly) {
  EXPECT_EQ(UpperCase("abc-Xyz\xe9"), "ABC-XYZ\xe9");
  EXPECT_EQ(LowerCase("ABC-xYz\xc9"), "abc-xyz\xc9");
  EXPECT_EQ(Trim("\t \r\n a b \x01"), "a b");
  EXPECT_EQ(Trim("   "), "");
}

TEST(Random, StaysInRangeAndVaries) {
  std::set<std::int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::int32_t value = Random(16);
    ASSERT_GE(value, 0);
    ASSERT_LT(value, 16);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 16u);
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-3), 0);
  Randomize();
  EXPECT_LT(Random(0x7FFFFFFF), 0x7FFFFFFF);
}

// Counts the timer events that every object of the application gets while it lives.
class TTimerEventCounter : public QObject {
 public:
  TTimerEventCounter() { QCoreApplication::instance()->installEventFilter(this); }
  ~TTimerEventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
    if (pEvent->type() == QEvent::Timer) ++iTimerEvents;
    return QObject::eventFilter(pWatched, pEvent);
  }
  int iTimerEvents = 0;
};

// The policy on the test's clock, afresh, its hand-backs noted with the
// clock's time.
class LetGoOfMemory : public ::testing::Test {
 protected:
  LetGoOfMemory() {
    vClockAt(t0);
    vSetMemoryReturnSeam([this] { returns.push_back(MonotonicNow()); });
  }
  ~LetGoOfMemory() override {
    vSetMemoryReturnSeam(nullptr);
    vSetMonotonicClock(nullptr);
  }
  static void vClockAt(TMonotonicTime time) {
    vSetMonotonicClock([time] { return time; });
  }
  // Moves the clock short of the pending look's time: the look looks (its
  // timer's event is the sentinel) and waits on.
  void vClockShortOf(TMonotonicTime time) {
    TTimerEventCounter counter;
    vClockAt(time - std::chrono::milliseconds(1));
    ASSERT_TRUE(bPumpUntil([&] { return counter.iTimerEvents > 0; }));
  }
  const TMonotonicTime t0{std::chrono::hours(24)};
  std::vector<TMonotonicTime> returns;
};

// Freed memory goes back to the system once a megabyte has gone since the
// last time and a second has passed with less than a megabyte more (while
// freeing goes on, a flood's, its pages are taken again at once, and the
// walk over the heap holds every thread meanwhile); once more five seconds
// later, when what went meanwhile unreported has gone too; and less than a
// megabyte five seconds after the last time (small packets let go one by
// one each hold a page).
TEST_F(LetGoOfMemory, GivesBackOnceFreeingHasSettledAndLessLater) {
  using namespace std::chrono_literals;
  vLetGoOfMemory(600 * 1024);
  vLetGoOfMemory(600 * 1024);
  vClockAt(t0 + 400ms);
  vLetGoOfMemory(2 * 1024 * 1024);
  // The look a second after the megabyte: freeing went on.
  vClockShortOf(t0 + 1s + 1ms);
  vClockShortOf(t0 + 2s);
  EXPECT_TRUE(returns.empty());
  vClockAt(t0 + 2s);
  ASSERT_TRUE(bPumpUntil([&] { return returns.size() == 1; }));
  EXPECT_EQ(returns[0], t0 + 2s);
  // Nothing reported since: once more, five seconds later.
  vClockShortOf(t0 + 7s);
  EXPECT_EQ(returns.size(), 1u);
  vClockAt(t0 + 7s);
  ASSERT_TRUE(bPumpUntil([&] { return returns.size() == 2; }));
  EXPECT_EQ(returns[1], t0 + 7s);
  // Less than a megabyte since: five seconds after the last time.
  vClockAt(t0 + 9s);
  vLetGoOfMemory(4 * 1024);
  vClockShortOf(t0 + 12s);
  EXPECT_EQ(returns.size(), 2u);
  vClockAt(t0 + 12s);
  ASSERT_TRUE(bPumpUntil([&] { return returns.size() == 3; }));
  EXPECT_EQ(returns[2], t0 + 12s);
}

// Frees reported many times within the second keep one look pending, not one
// each: a peer's flood of small packets let go one by one had the GUI thread
// spend its time in the timer list.
TEST_F(LetGoOfMemory, KeepsOneLookPendingHoweverManyFreesComeWithinTheSecond) {
  TTimerEventCounter counter;
  for (int i = 0; i < 1000; ++i) vLetGoOfMemory(1024 * 1024);
  // A second after the first megabyte the rest is still freeing; a second
  // later it has settled.
  vClockShortOf(t0 + std::chrono::milliseconds(1001));
  vClockAt(t0 + std::chrono::seconds(2));
  ASSERT_TRUE(bPumpUntil([&] { return returns.size() == 1; }));
  EXPECT_LT(counter.iTimerEvents, 10);
}

#ifndef NORVA_SANITIZER_HEAP
namespace {

// The process's anonymous pages in memory (the heap's among them), in KiB.
long lResidentAnonymousKib() {
  std::ifstream status("/proc/self/status");
  std::string strLine;
  while (std::getline(status, strLine)) {
    if (strLine.rfind("RssAnon:", 0) == 0) return std::stol(strLine.substr(8));
  }
  return -1;
}

}  // namespace
#endif

// What a thread freed goes back to the system with a hand-back, whatever was
// freed before: glibc would keep it in the thread's own heap, which
// malloc_trim does not shrink, once a large block freed (a peer's slave
// list, a 15 MiB message) had raised its threshold for trimming. The
// application object (the tests' main makes one) sets the allocator up.
TEST(Allocator, WhatAThreadFreedGoesBackWithAHandBack) {
#ifdef NORVA_SANITIZER_HEAP
  GTEST_SKIP() << "a sanitizer's allocator keeps blocks its own way";
#else
  constexpr std::size_t MIB = 1024 * 1024;
  { const std::vector<char> huge(16 * MIB, 'h'); }
  std::thread([] {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (std::size_t i = 0; i < 16 * MIB / 1024; ++i) {
      blocks.push_back(std::make_unique<char[]>(1024));
      blocks.back()[0] = 'b';
    }
  }).join();
  const long lBefore = lResidentAnonymousKib();
  malloc_trim(0);
  EXPECT_LE(lResidentAnonymousKib(), lBefore - 12 * 1024);
#endif
}
