// A window's own exchange on a COM slot: the slot's packet in flight ends
// first, queued packets wait, the replies stay for the window, and the slot
// serves its queue again afterwards.
#include "comm/Tcomportexchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "comm/Commport.h"
#include "comm/Tcommstackpacket.h"
#include "comm/Tcomport.h"
#include "comm/Tcomportconnection.h"
#include "foundation/Crc16ccitt.h"
#include "tests/comm/SerialPeers.h"
#include "tests/platform/EventPump.h"

namespace {

using namespace std::chrono_literals;

constexpr int COM_NUMBER = 26;  // this binary's port; other binaries use others

String strWithCrc(const String& strText) { return strText + strCountCRC16(strText); }

struct TRequest {
  TRequest(const String& strKey, const String& strData) {
    packet.strKey = strKey;
    packet.strDestination = "ComPort1";
    packet.strData = strData;
    packet.vSetExpectsData(true);
    packet.OnSent = [this](TCommStackPacket*) { ++iSent; };
    packet.OnAnswer = [this](TCommStackPacket*) { ++iAnswers; };
  }
  TCommStackPacket packet;
  int iSent = 0;
  int iAnswers = 0;
};

class ComPortExchangeTest : public ::testing::Test {
 protected:
  ComPortExchangeTest() : modem(COM_NUMBER, {"--slave", "5"}) {
    comPort.vAddConnection("ComPort1");
    comPort.vSetAlarmTime(400);
    pSlot()->pGetCommPort()->vSetComPort(static_cast<TdComPort>(COM_NUMBER - 1));
  }
  void SetUp() override {
    ASSERT_TRUE(modem.bStarted());
    comPort.vOpenConnection("ComPort1");
    ASSERT_TRUE(pSlot()->bGetConnected());
  }
  TComPortConnection* pSlot() const { return comPort.pGetConnection("ComPort1"); }

  TSimModem modem;
  TComPort comPort;
};

TEST_F(ComPortExchangeTest, TheSlotPausesAfterItsPacketInFlightAndGoesOnAfterwards) {
  // Nobody answers for 09: the packet waits out its alarm time.
  TRequest inFlight("K001", strWithCrc("090003GET"));
  comPort.vQueuePacket(&inFlight.packet);
  ASSERT_TRUE(bPumpUntil([&] { return inFlight.iSent == 1; }));
  // The next packet is answered: its answer may come late on a busy machine.
  comPort.vSetAlarmTime(ANSWER_ALARM_MS);
  TRequest queued("K002", strWithCrc("050003GET"));
  {
    TComPortExchange exchange(pSlot());
    // Ended, and its answer callback run, before the exchange begins.
    EXPECT_EQ(inFlight.iAnswers, 1);
    EXPECT_EQ(inFlight.packet.u8GetStatus(), TCommStackPacket::STATUS_TIMEOUT);
    TCommPort* pPort = exchange.pGetCommPort();
    EXPECT_FALSE(pPort->bGetEventsEnabled());
    comPort.vQueuePacket(&queued.packet);

    // The replies stay in the list for the exchange; the queue waits.
    pPort->WriteString(strWithCrc("050003CFG"));
    ASSERT_TRUE(bPumpUntil([&] { return pPort->u32GetPacketCount() == 2; }));
    EXPECT_EQ(pPort->GetPacket(0, true), "00056");
    EXPECT_EQ(pPort->GetPacket(0, true).substr(0, 12), "0005FFF0FCFS");
    vPumpFor(200ms);
    EXPECT_EQ(queued.iSent, 0);
  }
  EXPECT_TRUE(pSlot()->pGetCommPort()->bGetEventsEnabled());
  ASSERT_TRUE(bPumpUntil([&] { return queued.iAnswers == 1; }));
  EXPECT_EQ(queued.packet.u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
}

TEST_F(ComPortExchangeTest, EarlierPacketsAreNotTakenForReplies) {
  ASSERT_TRUE(modem.bControl("stray 00056"));
  TCommPort* pPort = pSlot()->pGetCommPort();
  ASSERT_TRUE(bPumpUntil([&] { return pPort->u32GetPacketCount() == 1; }));
  TComPortExchange exchange(pSlot());
  EXPECT_EQ(pPort->u32GetPacketCount(), 0u);
}

}  // namespace
