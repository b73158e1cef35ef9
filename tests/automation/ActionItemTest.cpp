/*
 * Checks a single action item on its own: its XML attributes, its display names, its links to
 * ports and slaves, and the mark that ties it to a selected item. Values travel from the fields
 * through vWriteXml into a node, in one test on through the tree's text, and back by vReadXml into
 * another item. Only IDs make that trip, so a freshly read item has no port or slave pointers. The
 * tests share no state; each builds its own items, and reading is checked against fields preset to
 * telling values, because vReadXml keeps some of them and resets others.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "automation/Tactionitem.h"
#include "comm/Tvexonport.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "slaves/TSlave.h"

namespace {

// The node's attributes as "NAME=value" in order.
std::vector<String> attributes(TXMLNode* pNode) {
  // Node order is kept, so comparing the whole vector catches a moved, extra or missing attribute
  // as well as a wrong value.
  std::vector<String> result;
  for (std::uint32_t i = 0; i < pNode->u32GetAttributeCount(); ++i) {
    const TXMLAttribute* pAttribute = pNode->pGetAttribute(i);
    result.push_back(pAttribute->strGetName() + "=" + pAttribute->strGetValue());
  }
  return result;
}

TEST(ActionItemNode, NewActionWritesItsDefaultsInOrder) {
  TActionItem action;
  TXMLNode node("ACTION");
  action.vWriteXml(&node);
  // Empty texts and zero values are written too, and the time always as hh:mm:ss, so a new item
  // still yields the full set of keys.
  EXPECT_EQ(attributes(&node), (std::vector<String>{
                                   "ACTION_ITEM_ID=", "EVENT_TRIGGER_TYPE=0", "ACTION_TIME_TYPE=0",
                                   "ACTION_TIME=00:00:00", "ACTION_TYPE=0", "EVENT_SLAVE_ID=", "ACTION_SLAVE_ID=",
                                   "EVENT_PORT_ID=", "ACTION_PORT_ID=", "PROGRAM_NAME=", "PROGRAM_PARAMETERS=",
                                   "EMAIL_SUBJECT=", "EMAIL_MESSAGE=", "EMAIL_RECEIVER_ADDRESS=",
                                   "PREVIOUS_PORT_VALUE=0", "PORT_VALUE=0", "POPUP_MESSAGE_TYPE=0",
                                   "POPUP_MESSAGE_TEXT="}));
}

TEST(ActionItemNode, EscapesOnlyTheMultiLineFieldsAndReadsEverythingBack) {
  TActionItem action;
  action.strActionItemId = "A1B2";
  action.u8EventTriggerType = TRIGGER_INPUT_DOWN;
  action.u8ActionTimeType = TIME_TYPE_DAILY;
  action.ActionTime.vSetTime(23, 59, 58);
  action.u8ActionType = ACTION_SEND_EMAIL;
  action.strEventSlaveId = "1234ABCD";
  action.strActionSlaveId = "5678EF01";
  action.strEventPortId = "1234ABCD0001";
  action.strActionPortId = "5678EF010002";
  action.strProgramName = "/opt/my tools/run";
  // Quotes, a CR LF pair and plain text together: 20 characters.
  action.strProgramParameters = "-x \"$SlaveName\"\r\n2nd";
  // The text itself looks like an escape: a reader that unescaped this field would turn \41 into
  // "A".
  action.strEmailSubject = "Alarm \\41";
  action.strEmailMessage = "a\r\n";
  action.strEmailReceiverAddress = "ops@example.test";
  // The largest 32-bit value; a conversion through a signed 32-bit number would lose it.
  action.u32PreviousPortValue = 4294967295u;
  action.u32PortValue = 7;
  action.u8PopupMessageType = POPUP_WARNING;
  action.strPopupMessageText = "Pump $PortName stopped";
  TXMLNode node("ACTION");
  action.vWriteXml(&node);
  // Each character becomes a backslash and two hex digits, printable ones included: "a" is \61, CR
  // is \0D, LF is \0A, so 3 characters give 9.
  EXPECT_EQ(node.strGetAttributeValue("EMAIL_MESSAGE", "?"), "\\61\\0D\\0A");
  // The same threefold growth: 20 characters are stored as 60.
  EXPECT_EQ(node.strGetAttributeValue("PROGRAM_PARAMETERS", "?").size(), 3 * action.strProgramParameters.size());
  EXPECT_EQ(node.strGetAttributeValue("EMAIL_SUBJECT", "?"), "Alarm \\41");
  EXPECT_EQ(node.strGetAttributeValue("PROGRAM_NAME", "?"), "/opt/my tools/run");

  // Through the tree text, as a workspace stores it.
  TXMLFile file;
  action.vWriteXml(file.AddNode("ACTION"));
  TXMLFile copy;
  // Parsing the text into a second file makes the values survive the quoting of the XML itself,
  // not just the copy in memory.
  copy.vSetAsText(file.strGetAsText());
  TActionItem read;
  read.vReadXml(copy.GetNode("ACTION"));
  EXPECT_EQ(read.strActionItemId, "A1B2");
  EXPECT_EQ(read.u8EventTriggerType, TRIGGER_INPUT_DOWN);
  EXPECT_EQ(read.u8ActionTimeType, TIME_TYPE_DAILY);
  EXPECT_EQ(read.strGetTimeText(), "23:59:58");
  EXPECT_EQ(read.u8ActionType, ACTION_SEND_EMAIL);
  EXPECT_EQ(read.strEventSlaveId, "1234ABCD");
  EXPECT_EQ(read.strActionSlaveId, "5678EF01");
  EXPECT_EQ(read.strEventPortId, "1234ABCD0001");
  EXPECT_EQ(read.strActionPortId, "5678EF010002");
  EXPECT_EQ(read.strProgramName, action.strProgramName);
  EXPECT_EQ(read.strProgramParameters, action.strProgramParameters);
  EXPECT_EQ(read.strEmailSubject, "Alarm \\41");  // not escaped, so not unescaped
  EXPECT_EQ(read.strEmailMessage, "a\r\n");
  EXPECT_EQ(read.strEmailReceiverAddress, "ops@example.test");
  EXPECT_EQ(read.u32PreviousPortValue, 4294967295u);
  EXPECT_EQ(read.u32PortValue, 7u);
  EXPECT_EQ(read.u8PopupMessageType, POPUP_WARNING);
  EXPECT_EQ(read.strPopupMessageText, "Pump $PortName stopped");
  // Links are never stored.
  EXPECT_EQ(read.pGetEventPort(), nullptr);
  EXPECT_EQ(read.pGetEventSlave(), nullptr);
}

TEST(ActionItemNode, MissingKeysKeepTheCurrentValuesWhereTheDefaultSaysSo) {
  TActionItem action;
  action.u8PopupMessageType = POPUP_ERROR;
  action.strPopupMessageText = "kept";
  action.u32PortValue = 5;
  action.u32PreviousPortValue = 6;
  action.ActionTime.vSetTime(8, 30, 0);
  action.strProgramName = "cleared";
  action.u8ActionType = ACTION_SHOW_POPUP;
  TXMLNode node("ACTION");
  // This is present but not in hh:mm:ss form, so it must leave the 08:30:00 set above. All other
  // keys are absent.
  node.AddAttribute("ACTION_TIME", "0");
  action.vReadXml(&node);
  EXPECT_EQ(action.u8PopupMessageType, POPUP_ERROR);
  EXPECT_EQ(action.strPopupMessageText, "kept");
  EXPECT_EQ(action.u32PortValue, 5u);
  EXPECT_EQ(action.u32PreviousPortValue, 6u);
  EXPECT_EQ(action.strGetTimeText(), "08:30:00");
  // Not every field is kept: without their keys the program name is emptied and the action type
  // falls back to none.
  EXPECT_EQ(action.strProgramName, "");
  EXPECT_EQ(action.u8ActionType, ACTION_NONE);

  // The kept popup type is the item's own initial one here, which shows that the POPUP_ERROR above
  // came from the item and not from a fixed default.
  TActionItem fresh;
  fresh.vReadXml(&node);
  EXPECT_EQ(fresh.u8PopupMessageType, POPUP_INFORMATION);
}

TEST(ActionItemNode, HandEditedValuesReadAsTheDefault) {
  struct TCase {
    const char* pKey;
    const char* pValue;
  };
  // Each number sits just outside its range: 4294967296 is 2^32 and must not wrap to 0. "1x" must
  // be refused whole, not read as 1, and 24:00:00 and 12:60:00 have the right form but an
  // impossible hour or minute.
  const std::vector<TCase> cases = {
      {"EVENT_TRIGGER_TYPE", "14"}, {"EVENT_TRIGGER_TYPE", "x"},   {"EVENT_TRIGGER_TYPE", "-1"},
      {"ACTION_TIME_TYPE", "3"},    {"ACTION_TYPE", "7"},          {"ACTION_TYPE", ""},
      {"POPUP_MESSAGE_TYPE", "3"},  {"POPUP_MESSAGE_TYPE", "two"}, {"PORT_VALUE", "-1"},
      {"PORT_VALUE", "4294967296"}, {"PREVIOUS_PORT_VALUE", "1x"}, {"PREVIOUS_PORT_VALUE", ""},
      {"ACTION_TIME", "24:00:00"},  {"ACTION_TIME", "12:60:00"},   {"ACTION_TIME", "ab:cd:ef"},
  };
  for (const TCase& testCase : cases) {
    TActionItem action;
    // Nonzero presets tell a kept value from one reset to 0.
    action.u8PopupMessageType = POPUP_ERROR;
    action.u32PortValue = 9;
    action.u32PreviousPortValue = 9;
    action.ActionTime.vSetTime(1, 2, 3);
    TXMLNode node("ACTION");
    node.AddAttribute(testCase.pKey, testCase.pValue);
    action.vReadXml(&node);
    const String strWhere = String(testCase.pKey) + "=" + testCase.pValue;
    // One set of expectations serves all cases, because a bad value must act like a missing key:
    // the three type fields go to none, the rest keep their presets.
    EXPECT_EQ(action.u8EventTriggerType, TRIGGER_NONE) << strWhere;
    EXPECT_EQ(action.u8ActionTimeType, TIME_TYPE_NONE) << strWhere;
    EXPECT_EQ(action.u8ActionType, ACTION_NONE) << strWhere;
    EXPECT_EQ(action.u8PopupMessageType, POPUP_ERROR) << strWhere;
    EXPECT_EQ(action.u32PortValue, 9u) << strWhere;
    EXPECT_EQ(action.u32PreviousPortValue, 9u) << strWhere;
    EXPECT_EQ(action.strGetTimeText(), "01:02:03") << strWhere;
  }
}

TEST(ActionItemNames, TablesAndOutOfRangeValues) {
  TActionItem action;
  EXPECT_EQ(action.strGetEventTriggerName(), "None");
  action.u8EventTriggerType = TRIGGER_CRITICALLY_HIGH_OFF;
  action.u8ActionTimeType = TIME_TYPE_ONCE;
  action.u8ActionType = ACTION_RUN_PROGRAM;
  EXPECT_EQ(action.strGetEventTriggerName(), "Critically High analog value alarm OFF");
  EXPECT_EQ(action.strGetActionTimeTypeName(), "Once");
  EXPECT_EQ(action.strGetActionTypeName(), "Execute external program");
  // 14, 3 and 7 have no name; the lookup must give an empty text for them and not read past its
  // table.
  action.u8EventTriggerType = 14;
  action.u8ActionTimeType = 3;
  action.u8ActionType = 7;
  EXPECT_EQ(action.strGetEventTriggerName(), "");
  EXPECT_EQ(action.strGetActionTimeTypeName(), "");
  EXPECT_EQ(action.strGetActionTypeName(), "");
  EXPECT_EQ(TActionItem::strGetSlaveName(nullptr), "");
}

TEST(ActionItemLinks, PortsSetTheirIdsAndNullClearsOnlyThePortId) {
  TVexonPort port;
  // The port gets nothing but its ID, so the slave ID expected below can only be its first eight
  // characters: "1234ABCD0001" gives "1234ABCD".
  port.strId = "1234ABCD0001";
  TActionItem action;
  action.vSetEventPort(&port);
  EXPECT_EQ(action.pGetEventPort(), &port);
  EXPECT_EQ(action.strEventPortId, "1234ABCD0001");
  EXPECT_EQ(action.strEventSlaveId, "1234ABCD");
  // The slave ID stays, so the item still names its slave after losing the port.
  action.vSetEventPort(nullptr);
  EXPECT_EQ(action.pGetEventPort(), nullptr);
  EXPECT_EQ(action.strEventPortId, "");
  EXPECT_EQ(action.strEventSlaveId, "1234ABCD");

  action.vSetActionPort(&port);
  EXPECT_EQ(action.strActionPortId, "1234ABCD0001");
  EXPECT_EQ(action.strActionSlaveId, "1234ABCD");
  action.vSetActionPort(nullptr);
  EXPECT_EQ(action.strActionPortId, "");
  EXPECT_EQ(action.strActionSlaveId, "1234ABCD");

  // A slave gives its SLAVE_ID; a null slave keeps the ID.
  TForm mainForm(nullptr);
  mainForm.SetFormStyle(fsMDIForm);
  TMDIChild& slave = *new TMDIChild(&mainForm, 0, 0, 1);  // the main form frees it
  slave.vSetSlaveId("5678EF01");
  // Replaces the "1234ABCD" left over from the port links.
  action.vSetEventSlave(&slave);
  action.vSetActionSlave(&slave);
  EXPECT_EQ(action.pGetEventSlave(), &slave);
  EXPECT_EQ(action.pGetActionSlave(), &slave);
  EXPECT_EQ(action.strEventSlaveId, "5678EF01");
  EXPECT_EQ(action.strActionSlaveId, "5678EF01");
  // An unnamed slave reads the same as a null one.
  EXPECT_EQ(TActionItem::strGetSlaveName(&slave), "");
  slave.vSetName("Boiler");
  EXPECT_EQ(TActionItem::strGetSlaveName(&slave), "Boiler");
  action.vSetEventSlave(nullptr);
  action.vSetActionSlave(nullptr);
  EXPECT_EQ(action.pGetEventSlave(), nullptr);
  EXPECT_EQ(action.pGetActionSlave(), nullptr);
  EXPECT_EQ(action.strEventSlaveId, "5678EF01");
  EXPECT_EQ(action.strActionSlaveId, "5678EF01");
}

TEST(ActionItemAssociation, SharedPortsAndSlaveIds) {
  // Sets IDs only and no links, so the association has to be worked out from the texts.
  auto make = [](const char* pId, const char* pEventSlave, const char* pEventPort, const char* pActionSlave,
                 const char* pActionPort) {
    auto pAction = std::make_unique<TActionItem>();
    pAction->strActionItemId = pId;
    pAction->strEventSlaveId = pEventSlave;
    pAction->strEventPortId = pEventPort;
    pAction->strActionSlaveId = pActionSlave;
    pAction->strActionPortId = pActionPort;
    return pAction;
  };
  struct TCase {
    std::unique_ptr<TActionItem> pOther;
    std::uint8_t u8Expected;
  };
  // Selected: input of slave S1 sets an output of slave S2.
  auto pSelected = make("0001", "S1", "S1P1", "S2", "S2P1");
  // The cases own their items through unique_ptr and cannot be copied, which rules out an
  // initializer list; they are moved in one by one.
  std::vector<TCase> cases;
  // A separate object with the same ID counts as the selected item itself, so comparing addresses
  // would not be enough.
  cases.push_back({make("0001", "S1", "S1P1", "S2", "S2P1"), 0});  // itself
  cases.push_back({make("0002", "S3", "S1P1", "S4", "S4P1"), 1});  // same event port
  cases.push_back({make("0003", "S3", "S3P1", "S4", "S2P1"), 1});  // same action port
  cases.push_back({make("0004", "S1", "S1P2", "S4", "S4P1"), 1});  // same event slave
  cases.push_back({make("0005", "S3", "S3P1", "S2", "S2P2"), 1});  // same action slave
  // Event IDs are compared with event IDs and action IDs with action IDs, never across, though
  // both slaves and both ports occur in each item.
  cases.push_back({make("0006", "S2", "S2P1", "S1", "S1P1"), 0});  // ends swapped
  cases.push_back({make("0007", "S3", "", "S4", ""), 0});
  for (TCase& testCase : cases) {
    // Starts from the opposite mark, so a call that leaves it untouched fails.
    testCase.pOther->u8Associated = 1 - testCase.u8Expected;
    testCase.pOther->vCheckAssociation(pSelected.get());
    EXPECT_EQ(testCase.pOther->u8Associated, testCase.u8Expected) << testCase.pOther->strActionItemId;
  }

  // Time actions have no event slave: empty IDs are compared too, but empty
  // port IDs never match.
  auto pTimeA = make("000A", "", "", "S9", "");
  auto pTimeB = make("000B", "", "", "S8", "");
  pTimeB->vCheckAssociation(pTimeA.get());
  // The two empty event slave IDs match, although the action slaves S9 and S8 differ.
  EXPECT_EQ(pTimeB->u8Associated, 1);
  pTimeA->vCheckAssociation(pTimeA.get());
  EXPECT_EQ(pTimeA->u8Associated, 0);
  // With nothing selected, a mark left from an earlier selection must be cleared.
  pTimeA->u8Associated = 1;
  pTimeA->vCheckAssociation(nullptr);
  EXPECT_EQ(pTimeA->u8Associated, 0);
}

}  // namespace
