/*
 * Maps the serial port enumerations to numbers and texts by arithmetic on their values, with a
 * table for the baud rates alone. The results hold only while the enumerators keep their order and
 * start at 0.
 */
#include "comm/Commporttools.h"

#include <array>

namespace {

// Indexed by TdBaudRate, so the order must match the enumeration; brLAST sets the length, and a
// rate added there without a number here would read as 0.
constexpr std::array<std::uint32_t, brLAST> BAUD_RATE_VALUES = {
    1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};

template <typename E>
E tdInRange(std::int32_t i32Value, E tdLast) {
  // Checked before the cast, which would otherwise narrow to 8 bits: 256 would turn into 0 and 257
  // into 1.
  return i32Value >= 0 && i32Value <= static_cast<std::int32_t>(tdLast) ? static_cast<E>(i32Value) : E{};
}

}  // namespace

String strGetComPortName(TdComPort tdPort) { return "COM" + std::to_string(static_cast<int>(tdPort) + 1); }

String strGetComPortListName(TdComPort tdPort) {
  const int iNumber = static_cast<int>(tdPort) + 1;
  return (iNumber < 10 ? "COM0" : "COM") + std::to_string(iNumber);
}

std::uint32_t u32GetBaudRateValue(TdBaudRate tdRate) {
  return tdRate < brLAST ? BAUD_RATE_VALUES[tdRate] : 9600;
}

TdBaudRate tdGetBaudRate(std::uint32_t u32Rate) {
  for (std::size_t i = 0; i < BAUD_RATE_VALUES.size(); ++i) {
    if (BAUD_RATE_VALUES[i] == u32Rate) return static_cast<TdBaudRate>(i);
  }
  return br9600;
}

String strGetBaudRateText(TdBaudRate tdRate) { return std::to_string(u32GetBaudRateValue(tdRate)); }

std::uint8_t u8GetByteSizeValue(TdByteSize tdSize) {
  return tdSize <= bs8 ? static_cast<std::uint8_t>(tdSize + 4) : 8;
}

TdByteSize tdGetByteSize(std::uint8_t u8Bits) {
  return u8Bits >= 4 && u8Bits <= 8 ? static_cast<TdByteSize>(u8Bits - 4) : bs8;
}

TdRTSControl tdGetRTSControl(std::int32_t i32Value) { return tdInRange(i32Value, rtsToggle); }
TdDTRControl tdGetDTRControl(std::int32_t i32Value) { return tdInRange(i32Value, dtrHandshake); }
TdStopBits tdGetStopBits(std::int32_t i32Value) { return tdInRange(i32Value, sbTwo); }
TdFlowControl tdGetFlowControl(std::int32_t i32Value) { return tdInRange(i32Value, fcSoftware); }
TdParityBits tdGetParityBits(std::int32_t i32Value) { return tdInRange(i32Value, pbSpace); }
