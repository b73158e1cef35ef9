// Test rig for the channel selector's units: the simulated modem on a
// pseudo-terminal, the serial port component open on it in packet mode (as
// the COM-port slot sets it up), the modem dialogue on that port, and the
// data tracker lines it writes.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "comm/Commport.h"
#include "platform/MessageBoxRecorder.h"
#include "shell/Radiomodem.h"
#include "tests/comm/SerialPeers.h"

class TModemRig {
 public:
  TModemRig(int iComNumber, const std::vector<std::string>& args) : Sim(iComNumber, args), Port(nullptr) {
    Port.vSetComPort(static_cast<TdComPort>(iComNumber - 1));
    Port.vSetPacketMode(true);
    Port.vSetPacketModeType(pmtNORMAL);
    if (Sim.bStarted()) Port.Open();
    Modem.vSetCommPort(&Port);
    Modem.OnTrackerLine = [this](const String& strText, std::uint8_t u8Kind) { Lines.emplace_back(strText, u8Kind); };
  }
  bool bReady() const { return Port.bGetConnected(); }

  // The texts of the tracker lines of one kind, in order, forgotten then.
  std::vector<String> TakeLines(std::uint8_t u8Kind) {
    std::vector<String> texts;
    for (const auto& [text, kind] : Lines) {
      if (kind == u8Kind) texts.push_back(text);
    }
    Lines.clear();
    return texts;
  }
  static std::vector<String> Boxes() { return TMessageBoxRecorder::pGetInstalled()->GetTexts(); }
  static void vAnswerBoxes(std::initializer_list<int> answers) {
    for (int answer : answers) TMessageBoxRecorder::pGetInstalled()->vQueueAnswer(answer);
  }
  // A control line for the simulator, confirmed by its "OK" line.
  bool bControl(const std::string& strLine) { return Sim.bControl(strLine); }
  // The simulator's radios: "master=F/S 5=F/S ...".
  std::string strStatus() { return Sim.strStatus(); }

  TSimModem Sim;
  TCommPort Port;
  TChannelProgress Progress;
  TRadioModem Modem{Progress};
  std::vector<std::pair<String, std::uint8_t>> Lines;
};
