#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <random>
#include <thread>

void Sleep(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace {

// Set on the GUI thread, read by any; the flag spares the steady clock's
// readers the lock.
std::mutex g_MonotonicClockMutex;
std::function<TMonotonicTime()> g_MonotonicClock;
std::atomic<bool> g_bMonotonicClockSet{false};

constexpr std::size_t RETURN_AFTER_BYTES = 1024 * 1024;
constexpr std::chrono::milliseconds RETURN_PAUSE{1000};
constexpr std::chrono::milliseconds SETTLED_AFTER{5000};

// GUI thread only.
struct TFreedMemory {
  std::size_t szSinceReturn = 0;
  // Freed since the pending look was set: as much again means freeing goes on.
  std::size_t szSinceLook = 0;
  TMonotonicTime lastReturn;
  // The one pending look (one timer, however often frees are reported: a
  // timer each would pile up in the event loop's timer list), made with the
  // application and gone with it.
  QPointer<QTimer> pLook;
  TMonotonicTime lookDue;
  // The pending look is the one a while after a hand-back, which the look
  // after a megabyte replaces.
  bool bLookSettles = false;
  std::function<void()> giveBack;
};

TFreedMemory& FreedMemory() {
  static TFreedMemory memory;
  return memory;
}

void vArmLook(TMonotonicTime due, bool bSettled);

void vGiveBack(bool bSettled) {
  TFreedMemory& memory = FreedMemory();
  if (memory.giveBack) {
    memory.giveBack();
  } else {
    malloc_trim(0);
  }
  memory.szSinceReturn = 0;
  memory.lastReturn = MonotonicNow();
  if (!bSettled) vArmLook(memory.lastReturn + SETTLED_AFTER, true);
}

// Whether the clock has reached the time, or reads before it by more than
// any wait here lasts: a clock set back (as tests do) holds nothing up.
bool bReached(TMonotonicTime time) {
  const TMonotonicTime now = MonotonicNow();
  return now >= time || time - now > SETTLED_AFTER;
}

// Starts the pending look's timer for what is left until it is due.
void vTimeLook() {
  TFreedMemory& memory = FreedMemory();
  const auto left = std::clamp<TMonotonicTime::duration>(memory.lookDue - MonotonicNow(),
                                                         TMonotonicTime::duration::zero(), SETTLED_AFTER);
  memory.pLook->start(std::chrono::ceil<std::chrono::milliseconds>(left));
}

void vOnLook() {
  TFreedMemory& memory = FreedMemory();
  // A timer may fire a little early, and a test's clock may not have moved
  // on: the look waits for the rest.
  if (!bReached(memory.lookDue)) {
    vTimeLook();
  } else if (!memory.bLookSettles && memory.szSinceLook >= RETURN_AFTER_BYTES) {
    // Freeing goes on (a flood's packets let go as fast as new ones come):
    // its pages are taken again at once, and handing them back holds every
    // thread's allocations for as long as the walk over the heap lasts.
    vArmLook(MonotonicNow() + RETURN_PAUSE, false);
  } else {
    vGiveBack(memory.bLookSettles);
  }
}

void vArmLook(TMonotonicTime due, bool bSettled) {
  TFreedMemory& memory = FreedMemory();
  if (!memory.pLook) {
    if (QCoreApplication::instance() == nullptr) return;
    memory.pLook = new QTimer(QCoreApplication::instance());
    memory.pLook->setSingleShot(true);
    QObject::connect(memory.pLook, &QTimer::timeout, &vOnLook);
  }
  memory.lookDue = due;
  memory.bLookSettles = bSettled;
  memory.szSinceLook = 0;
  vTimeLook();
}

bool bLookPending() {
  const TFreedMemory& memory = FreedMemory();
  return memory.pLook && memory.pLook->isActive();
}

}  // namespace

TMonotonicTime MonotonicNow() {
  if (!g_bMonotonicClockSet.load()) return std::chrono::steady_clock::now();
  std::lock_guard lock(g_MonotonicClockMutex);
  return g_MonotonicClock ? g_MonotonicClock() : std::chrono::steady_clock::now();
}

void vSetMonotonicClock(std::function<TMonotonicTime()> clock) {
  {
    std::lock_guard lock(g_MonotonicClockMutex);
    g_MonotonicClock = std::move(clock);
    g_bMonotonicClockSet = static_cast<bool>(g_MonotonicClock);
  }
  if (bLookPending()) vTimeLook();
}

void vLetGoOfMemory(std::size_t szBytes) {
  TFreedMemory& memory = FreedMemory();
  memory.szSinceReturn += szBytes;
  memory.szSinceLook += szBytes;
  if (memory.szSinceReturn < RETURN_AFTER_BYTES) {
    // Less than that goes back a while after the last hand-back.
    if (szBytes > 0 && !bLookPending()) vArmLook(memory.lastReturn + SETTLED_AFTER, true);
    return;
  }
  // One look takes what comes meanwhile.
  if (!bLookPending() || memory.bLookSettles) vArmLook(MonotonicNow() + RETURN_PAUSE, false);
}

void vSetUpAllocator() {
  // One heap for every thread: a connection thread's own would keep the
  // pages it freed, as malloc_trim shrinks only the main one.
  mallopt(M_ARENA_MAX, 1);
}

void vSetMemoryReturnSeam(std::function<void()> giveBack) {
  TFreedMemory& memory = FreedMemory();
  memory.giveBack = std::move(giveBack);
  memory.szSinceReturn = 0;
  memory.szSinceLook = 0;
  memory.lastReturn = TMonotonicTime();
  if (memory.pLook) memory.pLook->stop();
}

namespace {

String strInvalidInteger(const String& text) { return "'" + text + "' is not a valid integer value"; }

int iHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Parses without throwing; false on anything that is not a 32-bit integer.
bool bParseInt(const String& text, std::int32_t& result) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool bNegative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    bNegative = text[i] == '-';
    ++i;
  }
  int iBase = 10;
  if (i < text.size() && text[i] == '$') {
    iBase = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    iBase = 16;
    i += 2;
  }
  if (i == text.size()) return false;
  // Decimal is bounded by the signed range; hexadecimal may spell any 32-bit
  // pattern (as $FFFFFFFF for -1), as the class library accepts.
  const std::uint64_t u64Limit =
      iBase == 16 ? 0xFFFFFFFFull : (bNegative ? 0x80000000ull : 0x7FFFFFFFull);
  std::uint64_t u64Value = 0;
  for (; i < text.size(); ++i) {
    const int iDigit = iHexValue(text[i]);
    if (iDigit < 0 || iDigit >= iBase) return false;
    u64Value = u64Value * static_cast<std::uint64_t>(iBase) + static_cast<std::uint64_t>(iDigit);
    if (u64Value > u64Limit) return false;
  }
  std::uint32_t u32Bits = static_cast<std::uint32_t>(u64Value);
  if (bNegative) u32Bits = 0u - u32Bits;
  result = static_cast<std::int32_t>(u32Bits);
  return true;
}

std::mt19937& Generator() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return generator;
}

}  // namespace

std::int32_t StrToInt(const String& text) {
  std::int32_t i32Value = 0;
  if (!bParseInt(text, i32Value)) throw EConvertError(strInvalidInteger(text));
  return i32Value;
}

std::int32_t StrToIntDef(const String& text, std::int32_t defaultValue) {
  std::int32_t i32Value = 0;
  return bParseInt(text, i32Value) ? i32Value : defaultValue;
}

String SysUtilsDetail::strHexDigits(std::uint64_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  String strHex;
  do {
    strHex.insert(strHex.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (digits > static_cast<int>(strHex.size())) {
    strHex.insert(0, static_cast<std::size_t>(digits) - strHex.size(), '0');
  }
  return strHex;
}

String UpperCase(const String& text) {
  String strResult = text;
  for (char& c : strResult) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return strResult;
}

String LowerCase(const String& text) {
  String strResult = text;
  for (char& c : strResult) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return strResult;
}

String Trim(const String& text) {
  auto bBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && bBlank(text[first])) ++first;
  while (last > first && bBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::int32_t Random(std::int32_t range) {
  if (range <= 0) return 0;
  std::uniform_int_distribution<std::int32_t> distribution(0, range - 1);
  return distribution(Generator());
}

void Randomize() { Generator().seed(std::random_device{}()); }
