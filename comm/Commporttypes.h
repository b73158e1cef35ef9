// The enumerations of the serial port component: line settings, packet
// framing and the items of its setup dialog. Values count from 0 in the order
// given; the parity, stop-bit, DTR and RTS values are the codes the serial
// line settings use.
#pragma once

#include <cstdint>

#include "platform/Sets.h"

enum TdBaudRate : std::uint8_t {
  br1200, br2400, br4800, br9600, br14400, br19200, br38400,
  br56000, br57600, br115200, br128000, br256000, brLAST
};
enum TdByteSize : std::uint8_t { bs4, bs5, bs6, bs7, bs8 };
enum TdParityBits : std::uint8_t { pbNoParity, pbOdd, pbEven, pbMark, pbSpace };
enum TdStopBits : std::uint8_t { sbOne, sbOnePointFive, sbTwo };
enum TdFlowControl : std::uint8_t { fcNone, fcHardware, fcSoftware };
enum TdDTRControl : std::uint8_t { dtrDisable, dtrEnable, dtrHandshake };
enum TdRTSControl : std::uint8_t { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };
// Port number = value + 1.
enum TdComPort : std::uint8_t {
  cpCOM01, cpCOM02, cpCOM03, cpCOM04, cpCOM05, cpCOM06, cpCOM07, cpCOM08,
  cpCOM09, cpCOM10, cpCOM11, cpCOM12, cpCOM13, cpCOM14, cpCOM15, cpCOM16,
  cpCOM17, cpCOM18, cpCOM19, cpCOM20, cpCOM21, cpCOM22, cpCOM23, cpCOM24,
  cpCOM25, cpCOM26, cpCOM27, cpCOM28, cpCOM29, cpCOM30, cpCOM31, cpCOM32,
  cpCOM33, cpCOM34, cpCOM35, cpCOM36, cpCOM37, cpCOM38, cpCOM39, cpCOM40,
  cpCOM41, cpCOM42, cpCOM43, cpCOM44, cpCOM45, cpCOM46, cpCOM47, cpCOM48,
  cpCOM49, cpCOM50, cpCOM51, cpCOM52, cpCOM53, cpCOM54, cpCOM55, cpCOM56,
  cpCOM57, cpCOM58, cpCOM59, cpCOM60, cpCOM61, cpCOM62
};
enum TdPacketModeType : std::uint8_t { pmtNORMAL, pmtLENGTH, pmtEND, pmtNORVA_NMS };
enum TdSetupDialogItem : std::uint8_t {
  sdiCOMPORT, sdiBAUDRATE, sdiBYTESIZE, sdiSTOPBITS, sdiPARITYBITS, sdiFLOWCONTROL, sdiALL
};

using TdSetupDialogItems = TSet<TdSetupDialogItem>;
using TdBaudRates = TSet<TdBaudRate>;
// Only ports cpCOM01 to cpCOM32 have a place in the set.
using TdComPorts = TSet<TdComPort>;
inline constexpr std::uint8_t COM_PORT_SET_SIZE = 32;
