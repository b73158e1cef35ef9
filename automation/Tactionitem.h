// One automation rule: an event (the clock, a slave's no-response alarm, a
// digital input edge or an analog alarm) and an action (set a digital
// output, run a program, send an e-mail, show a pop-up), with its name
// links to slave windows and ports and its ACTION tree node; the name
// tables are the foundation's.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/Definitions.h"
#include "foundation/DynamicList.h"
#include "foundation/TimeOfDay.h"
#include "platform/SysUtils.h"

class TMDIChild;
class TVexonPort;
class TXMLNode;

// Rows of the trigger table.
enum : std::uint8_t {
  TRIGGER_NONE = 0,
  TRIGGER_TIME = 1,
  TRIGGER_NO_RESPONSE_ON = 2,
  TRIGGER_NO_RESPONSE_OFF = 3,
  TRIGGER_INPUT_UP = 4,
  TRIGGER_INPUT_DOWN = 5,
  TRIGGER_LOW_ALARM_ON = 6,
  TRIGGER_LOW_ALARM_OFF = 7,
  TRIGGER_HIGH_ALARM_ON = 8,
  TRIGGER_HIGH_ALARM_OFF = 9,
  TRIGGER_CRITICALLY_LOW_ON = 10,
  TRIGGER_CRITICALLY_LOW_OFF = 11,
  TRIGGER_CRITICALLY_HIGH_ON = 12,
  TRIGGER_CRITICALLY_HIGH_OFF = 13
};
// Rows of the time type table.
enum : std::uint8_t { TIME_TYPE_NONE = 0, TIME_TYPE_ONCE = 1, TIME_TYPE_DAILY = 2 };
// Rows of the action type table.
enum : std::uint8_t {
  ACTION_NONE = 0,
  ACTION_OUTPUT_UP = 1,
  ACTION_OUTPUT_DOWN = 2,
  ACTION_OUTPUT_TOGGLE = 3,
  ACTION_RUN_PROGRAM = 4,
  ACTION_SEND_EMAIL = 5,
  ACTION_SHOW_POPUP = 6
};
// Rows of the pop-up type table.
enum : std::uint8_t { POPUP_INFORMATION = 0, POPUP_ERROR = 1, POPUP_WARNING = 2 };

// Placeholders of the action texts, in the order substitution takes them.
enum : std::uint16_t {
  PLACEHOLDER_SLAVE_NAME = 0,
  PLACEHOLDER_PORT_NAME = 1,
  PLACEHOLDER_FULL_PORT_DESCRIPTION = 2,
  PLACEHOLDER_DATE = 3,
  PLACEHOLDER_TIME = 4,
  PLACEHOLDER_PORT_VALUE = 5,
  PLACEHOLDER_SLAVE_ALARM_TYPE = 6,
  PLACEHOLDER_PORT_ALARM_TYPE = 7
};
struct TPlaceholder {
  std::uint16_t u16Id;
  const char* pKeyword;
};
inline constexpr std::array<TPlaceholder, 8> Placeholders = {{
    {PLACEHOLDER_SLAVE_NAME, "$SlaveName"},
    {PLACEHOLDER_PORT_NAME, "$PortName"},
    {PLACEHOLDER_FULL_PORT_DESCRIPTION, "$FullPortDescription"},
    {PLACEHOLDER_DATE, "$Date"},
    {PLACEHOLDER_TIME, "$Time"},
    {PLACEHOLDER_SLAVE_ALARM_TYPE, "$SlaveAlarmType"},
    {PLACEHOLDER_PORT_ALARM_TYPE, "$PortAlarmType"},
    {PLACEHOLDER_PORT_VALUE, "$PortValue"},
}};

// What the operator sets: the types, the time and the IDs of the slaves and
// ports involved. Port IDs begin with their slave's 8-character SLAVE_ID.
class TActionItemData {
 public:
  std::uint8_t u8EventTriggerType = TRIGGER_NONE;
  std::uint8_t u8ActionTimeType = TIME_TYPE_NONE;
  std::uint8_t u8ActionType = ACTION_NONE;
  TTimeOfDay ActionTime;
  std::uint8_t u8PopupMessageType = POPUP_INFORMATION;
  String strEventSlaveId;
  String strActionSlaveId;
  String strEventPortId;
  String strActionPortId;
};

// Ownership: the action owns its texts; its four links are borrowed from
// the slave windows and their ports and go stale when a slave window closes,
// so whoever holds actions drops or re-resolves them then. Threads: GUI
// thread only. Bad input: a type outside its table has the name "" and is
// read from a node as the key's default; a node value that is no number
// reads as the default, a time that is no time of day leaves the time as it
// was.
class TActionItem : public TActionItemData {
 public:
  TActionItem() = default;
  TActionItem(const TActionItem&) = delete;
  TActionItem& operator=(const TActionItem&) = delete;

  // Evaluation state, kept by the action list between ticks.
  std::uint8_t u8PreviousSlaveAlarm = 0;
  std::uint8_t u8PreviousPortAlarm = 0;
  // The action's key in its list.
  String strActionItemId;
  String strProgramName;
  // May hold placeholders.
  String strProgramParameters;
  String strEmailSubject;
  // May hold placeholders.
  String strEmailMessage;
  String strEmailReceiverAddress;
  // May hold placeholders.
  String strPopupMessageText;
  // Stored and read back with the node; no other use.
  std::uint32_t u32PortValue = 0;
  std::uint32_t u32PreviousPortValue = 0;
  // Ticks for which the row stays shown as fired.
  std::uint32_t u32HighlightTicks = 0;
  // 1 after the action ran; the time trigger's latch.
  std::uint8_t u8Executed = 0;
  std::uint8_t u8Selected = 0;
  // The row shares a slave or port with the selected row.
  std::uint8_t u8Associated = 0;

  String strGetEventTriggerName() const;
  String strGetActionTimeTypeName() const;
  String strGetActionTypeName() const;
  // "HH:MM:SS".
  String strGetTimeText() const;

  TMDIChild* pGetEventSlave() const { return m_pEventSlave; }
  TMDIChild* pGetActionSlave() const { return m_pActionSlave; }
  TVexonPort* pGetEventPort() const { return m_pEventPort; }
  TVexonPort* pGetActionPort() const { return m_pActionPort; }
  // Store the link; a slave also gives its SLAVE_ID, null leaves the ID.
  void vSetEventSlave(TMDIChild* pSlave);
  void vSetActionSlave(TMDIChild* pSlave);
  // Store the link; a port gives the port ID and its slave's ID, null
  // empties the port ID and leaves the slave ID.
  void vSetEventPort(TVexonPort* pPort);
  void vSetActionPort(TVexonPort* pPort);

  // The attributes of an ACTION node; links are not stored.
  void vWriteXml(TXMLNode* pNode) const;
  void vReadXml(TXMLNode* pNode);

  // Sets the associated flag when this action shares an event or action
  // port, or an event or action slave ID (empty ones included), with the
  // selected action; never for the selected action itself.
  void vCheckAssociation(const TActionItem* pSelected);

  // The AUTOMATED mark of its action port and event port, each when linked.
  void vMarkPorts(std::uint8_t u8Automated) const;

  // The slave window's name, for "$SlaveName"; "" without a slave.
  static String strGetSlaveName(const TMDIChild* pSlave);

 private:
  TMDIChild* m_pEventSlave = nullptr;
  TMDIChild* m_pActionSlave = nullptr;
  TVexonPort* m_pEventPort = nullptr;
  TVexonPort* m_pActionPort = nullptr;
};

// Owns its actions; keyed by action item ID.
using TActionItemList = TDynamicList<TActionItem>;

// Marks both ports of every action as automated: after an action went, a
// port another one still uses keeps its mark.
void vMarkPortsOfActions(TActionItemList& actions);
