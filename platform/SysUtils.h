// Runtime basics that every layer uses in place of the class library's own:
// the 8-bit text type, the exception classes, sleeping, files, number and
// date conversions, and the pseudo-random generator.
//
// Texts are byte strings (std::string): the system's texts are 8-bit and are
// written to files and links byte for byte, never re-encoded.
//
// Every routine here may run on any thread, unless it says otherwise. None depends on the process
// locale: the decimal separator is DecimalSeparator, dates and times use the
// fixed formats below.
#pragma once

#include <atomic>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>

using String = std::string;
using AnsiString = std::string;

// The class library's base exception: carries the text shown to the operator.
class Exception : public std::exception {
 public:
  explicit Exception(String message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  String Message;
};

// Raised by the text-to-number and date conversions on bad input.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// ---- Operating system ------------------------------------------------------

// Suspends the calling thread for at least ms milliseconds.
void Sleep(std::uint32_t ms);
// The one policy for handing the pages of freed memory back to the system.
// The allocator keeps them for reuse otherwise, so a process that once held
// large messages would stay that large; handing them back costs a walk over
// the heap, which holds every thread's allocations while it lasts (a
// quarter of a second on a heap a flood has cut up). Code that frees much
// memory at once reports it as it does (the comm stack's packets and their
// data, a workspace's text): once 1 MiB has gone since the pages last went
// back, they go back after a second in which less than 1 MiB more has gone
// (while freeing goes on, its pages are taken again at once; one pending
// look takes what comes meanwhile), and once more 5 s later, when what that
// work set going has freed unreported too (a loaded desk's first answers,
// filling every window, free about as much again as the load; peers that
// have left, their threads' buffers). Less than 1 MiB goes back 5 s after
// the last time: small packets let go one by one each hold a page of their
// own. GUI thread only.
void vLetGoOfMemory(std::size_t szBytes);
// The allocator's side of that policy, set once by the application object
// before other threads start: one heap for all threads. glibc gives each
// thread its own by default, which malloc_trim does not shrink: 20 peers
// that had left still held 0.4 MB each in the heaps of their threads.
void vSetUpAllocator();
// Tests count the hand-backs in place of doing them; nullptr restores them.
// Either starts the policy afresh: nothing counted, no look pending, no
// hand-back before.
void vSetMemoryReturnSeam(std::function<void()> giveBack);

// Sets a flag for as long as it lives and clears it however the scope ends:
// the guard of work that a nested loop (a dialog's, a pause's) could start
// again inside itself.
class TFlagHeld {
 public:
  explicit TFlagHeld(bool& bFlag) : m_bFlag(bFlag) { m_bFlag = true; }
  ~TFlagHeld() { m_bFlag = false; }
  TFlagHeld(const TFlagHeld&) = delete;
  TFlagHeld& operator=(const TFlagHeld&) = delete;

 private:
  bool& m_bFlag;
};

// The clock of time-outs, pauses and refusals: monotonic, never the wall
// clock, which the operator may set. Any thread.
using TMonotonicTime = std::chrono::steady_clock::time_point;
TMonotonicTime MonotonicNow();
// Its seam: while a clock is set, MonotonicNow() reads it in place of the
// steady clock; nullptr restores that. Setting it re-times the memory
// policy's pending look, so a test that moves its clock on sees the look
// fall due without waiting. GUI thread.
void vSetMonotonicClock(std::function<TMonotonicTime()> clock);

// ---- Files and directories ('/' separates path parts) ----------------------

bool FileExists(const String& fileName);       // a regular file (not a directory)
bool DirectoryExists(const String& directory);
String ExtractFilePath(const String& fileName);  // up to and including the last '/'
String ExtractFileName(const String& fileName);  // after the last '/'
// From the last '.' of the file-name part on, the dot included; empty when
// that part has no '.'.
String ExtractFileExt(const String& fileName);
// Replaces the extension of the file-name part (from its last '.') with
// extension, which includes its own '.'; appends it when there is none.
String ChangeFileExt(const String& fileName, const String& extension);
String GetCurrentDir();  // without a trailing '/'
bool SetCurrentDir(const String& directory);
String ParamStr0();  // full path of the running program
// The program's own folder, where it keeps its files: the running program's
// directory, or the one vSetExecutableDir gave; with a trailing '/'. Any
// thread.
String strExecutableDir();
// Points strExecutableDir at directory (a trailing '/' is added when
// missing); "" restores the running program's directory. For tests and
// hosts that keep the program's files elsewhere.
void vSetExecutableDir(const String& directory);

// ---- Integers ---------------------------------------------------------------

template <std::integral T>
String IntToStr(T value) {
  return std::to_string(value);
}

// Decimal text, or hexadecimal after '$' or "0x"; an optional sign and
// leading blanks. Anything else, or a value outside 32 bits, throws
// EConvertError "'text' is not a valid integer value".
std::int32_t StrToInt(const String& text);
std::int32_t StrToIntDef(const String& text, std::int32_t defaultValue);

namespace SysUtilsDetail {
String strHexDigits(std::uint64_t value, int digits);
}

// Upper-case hexadecimal text of the value's two's complement in its own
// width (IntToHex(-1, 2) gives FFFFFFFF for an int), at least digits long.
template <std::integral T>
String IntToHex(T value, int digits) {
  using U = std::make_unsigned_t<T>;
  return SysUtilsDetail::strHexDigits(static_cast<U>(value), digits);
}

// ---- Floating point ---------------------------------------------------------

// The separator that float conversions write and accept; '.' by default.
extern std::atomic<char> DecimalSeparator;

enum TFloatFormat { ffFixed };

// ffFixed: the value rounded to precision significant digits (1..17), then
// written with exactly digits (0..18) digits after DecimalSeparator (none
// when digits is 0); digits past the precision are zeros, and a tie rounds
// away from zero (0.125 with 2 digits gives "0.13"). A value with more integer digits than precision is
// written in scientific form ("1.2345E10"). NaN and infinities give "NAN",
// "INF" and "-INF".
String FloatToStrF(double value, TFloatFormat format, int precision, int digits);
// The general form: the shortest text of 15 significant digits at most, no
// trailing zeros, scientific ("1.5E20", "1E-5") only for very large or very
// small values; NaN and infinities as FloatToStrF gives them.
String FloatToStr(double value);

// Accepts optional blanks around an optional sign, digits with at most one
// DecimalSeparator, and an optional exponent (E or e). Anything else, or a
// value out of range, throws EConvertError
// "'text' is not a valid floating point value".
double StrToFloat(const String& text);
bool TryStrToFloat(const String& text, double& value);

// ---- Text -------------------------------------------------------------------

String UpperCase(const String& text);  // ASCII letters only
String LowerCase(const String& text);  // ASCII letters only
String Trim(const String& text);       // drops leading and trailing bytes <= ' '

// ---- Dates and times --------------------------------------------------------

// Days since 1899-12-30 00:00; the fraction is the time of day. For dates
// before then the integral part is negative and the fraction still counts
// forward from that day's midnight (-1.25 is 1899-12-29 06:00).
using TDateTime = double;

TDateTime Now();   // local date and time, to the millisecond
TDateTime Date();  // local date, time 00:00
TDateTime Time();  // local time of day, date 0

// The clock seam: while a value is set, Now(), Date() and Time() read it in
// place of the local clock, so a test can put the clock where it needs it.
// Any thread.
void vSetNow(TDateTime value);
// Back to the local clock.
void vClearNow();

void DecodeDate(TDateTime value, std::uint16_t& year, std::uint16_t& month, std::uint16_t& day);
void DecodeTime(TDateTime value, std::uint16_t& hour, std::uint16_t& minute,
                std::uint16_t& second, std::uint16_t& msec);
// Throw EConvertError "Invalid argument to date encode" / "... time encode"
// for a date outside 1..9999 or an impossible day, or a time field out of range.
TDateTime EncodeDate(std::uint16_t year, std::uint16_t month, std::uint16_t day);
TDateTime EncodeTime(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                     std::uint16_t msec);

String DateToStr(TDateTime value);  // "dd.mm.yyyy"
String TimeToStr(TDateTime value);  // "hh:nn:ss", 24-hour clock
// Tokens, in either letter case: yyyy, mm (month), dd, hh, nn (minute),
// ss, zzz (milliseconds). Text in double or single quotes and every other
// character are copied as they stand.
String FormatDateTime(const String& format, TDateTime value);

// ---- Pseudo-random numbers (one generator per thread) -----------------------

// A value from 0 to range - 1; 0 when range is 0 or less.
std::int32_t Random(std::int32_t range);
// Reseeds the calling thread's generator from std::random_device.
void Randomize();
