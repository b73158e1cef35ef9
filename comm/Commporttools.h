// Conversions between the serial port component's enumerations, their
// numbers and their texts. Stateless; any thread. A number outside an
// enumeration's range gives its first value (the baud rate: br9600, the byte
// size: bs8), as every caller expects.
#pragma once

#include <cstdint>

#include "comm/Commporttypes.h"
#include "platform/SysUtils.h"

// "COM" followed by the port number (value + 1).
String strGetComPortName(TdComPort tdPort);
// The name in port lists: "COM01".."COM09", then "COM10", "COM11"..
String strGetComPortListName(TdComPort tdPort);

// 1200 .. 256000; 9600 for brLAST and anything else.
std::uint32_t u32GetBaudRateValue(TdBaudRate tdRate);
// The inverse for the twelve rates; any other number gives br9600.
TdBaudRate tdGetBaudRate(std::uint32_t u32Rate);
String strGetBaudRateText(TdBaudRate tdRate);

// 4 to 8 data bits; 8 for anything else.
std::uint8_t u8GetByteSizeValue(TdByteSize tdSize);
TdByteSize tdGetByteSize(std::uint8_t u8Bits);

// Numbers to enumerations: the value itself inside the range, else 0.
TdRTSControl tdGetRTSControl(std::int32_t i32Value);
TdDTRControl tdGetDTRControl(std::int32_t i32Value);
TdStopBits tdGetStopBits(std::int32_t i32Value);
TdFlowControl tdGetFlowControl(std::int32_t i32Value);
TdParityBits tdGetParityBits(std::int32_t i32Value);
