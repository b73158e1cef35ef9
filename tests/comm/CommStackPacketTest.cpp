/*
 * Checks the life of a single packet on one thread: its defaults, copying from a template,
 * callbacks, completion, the delivery rule and the parsed body. The tests share no state; each
 * builds its own packets. Completion is the central step: the first bComplete fixes status, state
 * and answer, and later attempts return false. Reporting is a separate call, vDoStateChanged, made
 * after completion, and it reaches OnAnswer once at most.
 */
#include <gtest/gtest.h>

#include <vector>

#include "comm/Tcommstackpacket.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"

namespace {

using TPacket = TCommStackPacket;

TEST(CommStackPacket, NewPacketDefaults) {
  TPacket packet;
  EXPECT_EQ(packet.u8GetStatus(), TPacket::STATUS_PENDING);
  EXPECT_EQ(packet.u8GetState(), TPacket::STATE_NONE);
  EXPECT_EQ(packet.u32Alarm, 10u);
  EXPECT_EQ(packet.u32Linger, 10u);
  EXPECT_EQ(packet.u32TimeToLive, 60u);
  EXPECT_EQ(packet.strKey, "");
  EXPECT_EQ(packet.strGetAnswer(), "");
  // There is no body until vCreateBody is called, so users of the pointer have to allow for null.
  EXPECT_EQ(packet.pGetBody(), nullptr);
  EXPECT_FALSE(packet.bGetAcknowledged() || packet.bGetExpectsData() || packet.bGetHandled() ||
               packet.bGetAnswered() || packet.bGetSent() || packet.bGetRemote());
}

TEST(CommStackPacket, TemplateGivesItsAddressingPayloadCountersAndTwoFlags) {
  TPacket source;
  source.strDescription = "Remote packet from 10.0.0.2";
  source.strTypeName = "SlaveRemoteGet";
  source.strKey = "A1B2";
  source.strSourceAddress = "10.0.0.2";
  source.strAddress = "10.0.0.3";
  source.strData = "payload";
  source.strDestination = "ComPort3";
  // The three counters differ from the defaults of 10, 10 and 60, so a copied value can be told
  // from one the new packet merely started with.
  source.u32Alarm = 7;
  source.u32Linger = 4;
  source.u32TimeToLive = 3600;
  source.vSetExpectsData(true);
  source.vSetRemote(true);
  source.vSetAcknowledged(true);
  source.vSetHandled(true);
  source.vSetSent(true);
  source.OnAnswer = [](TPacket*) {};
  source.OnSent = [](TPacket*) {};
  source.OnSend = [](TPacket*) {};
  // Completing the source gives it an answer, a status and a state of its own; without that, the
  // checks that these are not copied would pass for any constructor.
  ASSERT_TRUE(source.bComplete(TPacket::STATUS_DELIVERED, "05006"));

  // The source is passed as a pointer and serves as a template: the new packet takes over what is
  // to be sent but starts its own life, pending and unanswered.
  TPacket copy(&source);
  EXPECT_EQ(copy.strDescription, source.strDescription);
  EXPECT_EQ(copy.strTypeName, "SlaveRemoteGet");
  EXPECT_EQ(copy.strKey, "A1B2");
  EXPECT_EQ(copy.strSourceAddress, "10.0.0.2");
  EXPECT_EQ(copy.strAddress, "10.0.0.3");
  EXPECT_EQ(copy.strData, "payload");
  EXPECT_EQ(copy.u32Alarm, 7u);
  EXPECT_EQ(copy.u32Linger, 4u);
  EXPECT_TRUE(copy.bGetExpectsData());
  EXPECT_TRUE(copy.bGetRemote());
  // Not copied: time-to-live, destination, answer, callbacks, other flags,
  // status and state.
  EXPECT_EQ(copy.u32TimeToLive, 60u);
  EXPECT_EQ(copy.strDestination, "");
  EXPECT_EQ(copy.strGetAnswer(), "");
  // A handler bound to the source must not be called for the copy, so whoever makes a copy has to
  // bind its own.
  EXPECT_FALSE(copy.OnAnswer || copy.OnSent || copy.OnSend);
  EXPECT_FALSE(copy.bGetAcknowledged() || copy.bGetHandled() || copy.bGetSent() ||
               copy.bGetAnswered());
  EXPECT_EQ(copy.u8GetStatus(), TPacket::STATUS_PENDING);
  EXPECT_EQ(copy.u8GetState(), TPacket::STATE_NONE);
}

TEST(CommStackPacket, CallbacksFireOnlyWhenBound) {
  TPacket packet;
  packet.vSend();  // unbound: nothing happens
  packet.vDoPacketSent();
  packet.vDoStateChanged();

  TPacket bound;
  std::vector<String> calls;
  // The pointer is compared so that a callback handed some other packet shows up as a question
  // mark in the list.
  bound.OnSend = [&](TPacket* p) { calls.push_back(p == &bound ? "send" : "?"); };
  bound.OnSent = [&](TPacket* p) { calls.push_back(p == &bound ? "sent" : "?"); };
  bound.OnAnswer = [&](TPacket* p) { calls.push_back(p == &bound ? "answer" : "?"); };
  bound.vSend();
  bound.vDoPacketSent();
  bound.vDoPacketSent();  // every write of a resend is reported
  // The packet is completed before it is reported, and the pair is expected to give exactly one
  // answer, after the send and the two writes.
  ASSERT_TRUE(bound.bComplete(TPacket::STATUS_TIMEOUT));
  bound.vDoStateChanged();
  EXPECT_EQ(calls, (std::vector<String>{"send", "sent", "sent", "answer"}));
}

TEST(CommStackPacket, CompletesOnceAndReportsOnce) {
  TPacket packet;
  int iAnswers = 0;
  packet.OnAnswer = [&](TPacket*) { ++iAnswers; };
  // Puts the packet in the position of one already on its way; before completion the plain setters
  // may still move it.
  packet.vSetState(TPacket::STATE_SENT);
  packet.vSetStatus(TPacket::STATUS_PENDING);

  ASSERT_TRUE(packet.bComplete(TPacket::STATUS_DELIVERED, "0005FFF0ASET9294CE40336"));
  EXPECT_TRUE(packet.bGetAnswered());
  EXPECT_EQ(packet.u8GetStatus(), TPacket::STATUS_DELIVERED);
  EXPECT_EQ(packet.u8GetState(), TPacket::STATE_DONE);
  packet.vDoStateChanged();

  // Later completions (time-to-live, alarm) and late writes of a link change
  // nothing of the reported outcome, and report nothing again.
  EXPECT_FALSE(packet.bComplete(TPacket::STATUS_TTL_OVER));
  EXPECT_FALSE(packet.bComplete(TPacket::STATUS_REFUSED, "0500F"));
  packet.vSetStatus(TPacket::STATUS_TIMEOUT);
  packet.vSetState(TPacket::STATE_WAITING);
  packet.vSetAnswer("late");
  // A repeated report has to stay silent, which is why the count below is still 1 after two calls.
  packet.vDoStateChanged();
  EXPECT_EQ(packet.u8GetStatus(), TPacket::STATUS_DELIVERED);
  EXPECT_EQ(packet.u8GetState(), TPacket::STATE_DONE);
  EXPECT_EQ(packet.strGetAnswer(), "0005FFF0ASET9294CE40336");
  EXPECT_EQ(iAnswers, 1);

  // The answer text may be set on its own, before completion.
  TPacket other;
  other.vSetAnswer("05006");
  // Completing without an answer argument keeps the text set before; it is not overwritten with an
  // empty one.
  ASSERT_TRUE(other.bComplete(TPacket::STATUS_DELIVERED));
  EXPECT_EQ(other.strGetAnswer(), "05006");
}

TEST(CommStackPacket, DeliveredWhenThePeerTookIt) {
  // A packet counts as delivered if it was acknowledged, or if it was completed as delivered or
  // refused, since a peer can only refuse what it received. An acknowledgement outlasts a later
  // failure: the last row times out waiting for data and is delivered all the same, while a
  // timeout alone is not.
  struct TCase {
    const char* pszName;
    bool bAcknowledged;
    bool bComplete;
    std::uint8_t u8Status;
    bool bDelivered;
  };
  const std::vector<TCase> cases = {
      {"new", false, false, TPacket::STATUS_PENDING, false},
      {"acknowledged, waiting for data", true, false, TPacket::STATUS_PENDING, true},
      {"completed as delivered", false, true, TPacket::STATUS_DELIVERED, true},
      {"completed as refused", false, true, TPacket::STATUS_REFUSED, true},
      {"timed out", false, true, TPacket::STATUS_TIMEOUT, false},
      {"time-to-live over", false, true, TPacket::STATUS_TTL_OVER, false},
      {"acknowledged, then timed out waiting for data", true, true, TPacket::STATUS_TIMEOUT, true},
  };
  for (const TCase& c : cases) {
    TPacket packet;
    packet.vSetAcknowledged(c.bAcknowledged);
    // The acknowledgement is set first, in the order a link would see it; rows without completion
    // leave the packet pending.
    if (c.bComplete) packet.bComplete(c.u8Status);
    EXPECT_EQ(packet.bGetDelivered(), c.bDelivered) << c.pszName;
  }
  // A status written without completion is no delivery.
  TPacket packet;
  // The status alone reads as delivered here, but the packet was never completed or acknowledged,
  // so the rule must look at more than the status.
  packet.vSetStatus(TPacket::STATUS_DELIVERED);
  EXPECT_FALSE(packet.bGetDelivered());
}

TEST(CommStackPacket, BodyIsParsedFromTheData) {
  TPacket packet;
  packet.vCreateBody();  // empty data: an empty body
  ASSERT_NE(packet.pGetBody(), nullptr);
  EXPECT_EQ(packet.pGetBody()->u32GetNodeCount(), 0u);

  // The data is made by writing out a tree built here, so the test checks that text written by
  // TXMLFile is read back into the same nodes and attributes.
  TXMLFile tree;
  TXMLNode* pServer = tree.AddNode("SERVER");
  pServer->AddAttribute("SOFTWARE_VERSION", "v1.21.1");
  pServer->AddNode("SLAVE")->AddAttribute("NAME", "North");
  packet.strData = tree.strGetAsText();
  packet.vCreateBody();  // replaces the earlier body
  // Fetched again after the second vCreateBody, as a pointer to the earlier body must not be used
  // once that has been replaced.
  TXMLFile* pBody = packet.pGetBody();
  ASSERT_EQ(pBody->u32GetNodeCount(), 1u);
  TXMLNode* pNode = pBody->GetNode("SERVER");
  ASSERT_NE(pNode, nullptr);
  // The second argument is the value for a missing attribute; it is empty here, so a lost
  // attribute cannot pass for the expected text.
  EXPECT_EQ(pNode->strGetAttributeValue("SOFTWARE_VERSION", ""), "v1.21.1");
  ASSERT_NE(pNode->GetNode("SLAVE"), nullptr);
  EXPECT_EQ(pNode->GetNode("SLAVE")->strGetAttributeValue("NAME", ""), "North");
}

}  // namespace
