/*
 * Moves an automation rule between its fields and the attributes of its tree node, and takes over
 * the IDs of the slaves and ports it is linked to. A node carries IDs only: the link setters fill
 * them, vWriteXml stores them and vReadXml brings them back without touching the links, which the
 * setters must then supply. Reading is lenient, as the local helpers turn an unusable number or
 * time into a fallback instead of passing the exception on. Marking ports goes through the links
 * alone, so it has an effect only once they are set.
 */
#include "automation/Tactionitem.h"

#include <charconv>
#include <iterator>

#include "comm/Tvexonport.h"
#include "foundation/NorvaBase.h"
#include "foundation/Txmlnode.h"
#include "slaves/TSlave.h"

namespace {

// Every byte of the multi-line fields as "\HH", so their line breaks
// survive the line-based tree text.
constexpr std::uint8_t ESCAPE_EVERY_BYTE = 4;

// A hand-edited node must not bring in a type no table has: such a value,
// or one that is no number, reads as the key's default.
std::uint8_t u8ReadType(const TXMLNode* pNode, const String& strKey, std::size_t szRows, std::uint8_t u8Default) {
  std::int32_t i32Value = u8Default;
  try {
    // The default goes in as text, so an absent attribute takes the same path as a stored number.
    i32Value = pNode->i32GetAttributeValue(strKey, NorvaBase::strIntToText(u8Default));
  } catch (const EConvertError&) {
    return u8Default;
  }
  // Tested at full width, before the cut to 8 bits: 256 would become 0 and pass for a valid row.
  // With a table of 7 rows, 6 is kept, while 7 and -1 give the default.
  const bool bInTable = i32Value >= 0 && static_cast<std::size_t>(i32Value) < szRows;
  return bInTable ? static_cast<std::uint8_t>(i32Value) : u8Default;
}

// Parsed as unsigned because values above 2147483647 do not fit the signed attribute reader. The
// whole text must be one decimal number: "12x", " 12", "-1" and "4294967296" all give the default.
std::uint32_t u32ReadUnsigned(const TXMLNode* pNode, const String& strKey, std::uint32_t u32Default) {
  const String strText = pNode->strGetAttributeValue(strKey, "");
  std::uint32_t u32Value = 0;
  const char* pEnd = strText.data() + strText.size();
  const auto result = std::from_chars(strText.data(), pEnd, u32Value);
  return !strText.empty() && result.ec == std::errc() && result.ptr == pEnd ? u32Value : u32Default;
}

// "" and "0" leave the time as it is, and so does a text that is no time
// of day, which could not be written back as one.
void vReadTime(const TXMLNode* pNode, TTimeOfDay& time) {
  // Parsed into a copy, so a text that fails halfway or gives an hour such as 24 leaves the
  // caller's time untouched.
  TTimeOfDay read = time;
  try {
    read.vSetFromText(pNode->strGetAttributeValue("ACTION_TIME", ""));
  } catch (const EConvertError&) {
    return;
  }
  if (read.u32GetHour() <= 23 && read.u32GetMinute() <= 59 && read.u32GetSecond() <= 59) time = read;
}

}  // namespace

String TActionItem::strGetEventTriggerName() const { return ::strGetActionTriggerTypeName(u8EventTriggerType); }

// The leading :: is needed: inside the class the bare name finds this member, which takes no
// argument and hides the table lookup of the same name.
String TActionItem::strGetActionTimeTypeName() const { return ::strGetActionTimeTypeName(u8ActionTimeType); }

String TActionItem::strGetActionTypeName() const { return ::strGetActionTypeName(u8ActionType); }

String TActionItem::strGetTimeText() const { return ActionTime.strGetTime(); }

// Because null keeps the ID, a rule whose slave link was dropped still names that slave when it is
// written.
void TActionItem::vSetEventSlave(TMDIChild* pSlave) {
  m_pEventSlave = pSlave;
  if (pSlave != nullptr) strEventSlaveId = pSlave->strGetSlaveId();
}

void TActionItem::vSetActionSlave(TMDIChild* pSlave) {
  m_pActionSlave = pSlave;
  if (pSlave != nullptr) strActionSlaveId = pSlave->strGetSlaveId();
}

void TActionItem::vSetEventPort(TVexonPort* pPort) {
  m_pEventPort = pPort;
  if (pPort == nullptr) {
    strEventPortId.clear();
    return;
  }
  strEventPortId = pPort->strId;
  // Only the slave's ID follows the port. The link pGetEventSlave returns stays as it was until
  // vSetEventSlave is called.
  strEventSlaveId = pPort->strGetSlaveId();
}

void TActionItem::vSetActionPort(TVexonPort* pPort) {
  m_pActionPort = pPort;
  if (pPort == nullptr) {
    strActionPortId.clear();
    return;
  }
  strActionPortId = pPort->strId;
  strActionSlaveId = pPort->strGetSlaveId();
}

// Every key here is read back under the same name by vReadXml, so a rename must be made on both
// sides. Types are stored as row numbers, which makes the row order of the name tables part of the
// stored format. The evaluation state, such as u8Executed and the previous alarms, is not written.
void TActionItem::vWriteXml(TXMLNode* pNode) const {
  using NorvaBase::strIntToText;
  pNode->AddAttribute("ACTION_ITEM_ID", strActionItemId);
  pNode->AddAttribute("EVENT_TRIGGER_TYPE", strIntToText(u8EventTriggerType));
  pNode->AddAttribute("ACTION_TIME_TYPE", strIntToText(u8ActionTimeType));
  pNode->AddAttribute("ACTION_TIME", strGetTimeText());
  pNode->AddAttribute("ACTION_TYPE", strIntToText(u8ActionType));
  pNode->AddAttribute("EVENT_SLAVE_ID", strEventSlaveId);
  pNode->AddAttribute("ACTION_SLAVE_ID", strActionSlaveId);
  pNode->AddAttribute("EVENT_PORT_ID", strEventPortId);
  pNode->AddAttribute("ACTION_PORT_ID", strActionPortId);
  pNode->AddAttribute("PROGRAM_NAME", strProgramName);
  pNode->AddAttribute("PROGRAM_PARAMETERS", NorvaBase::strEscapeText(strProgramParameters, ESCAPE_EVERY_BYTE));
  pNode->AddAttribute("EMAIL_SUBJECT", strEmailSubject);
  pNode->AddAttribute("EMAIL_MESSAGE", NorvaBase::strEscapeText(strEmailMessage, ESCAPE_EVERY_BYTE));
  pNode->AddAttribute("EMAIL_RECEIVER_ADDRESS", strEmailReceiverAddress);
  pNode->AddAttribute("PREVIOUS_PORT_VALUE", strIntToText(u32PreviousPortValue));
  pNode->AddAttribute("PORT_VALUE", strIntToText(u32PortValue));
  pNode->AddAttribute("POPUP_MESSAGE_TYPE", strIntToText(u8PopupMessageType));
  pNode->AddAttribute("POPUP_MESSAGE_TEXT", strPopupMessageText);
}

void TActionItem::vReadXml(TXMLNode* pNode) {
  strActionItemId = pNode->strGetAttributeValue("ACTION_ITEM_ID", "");
  // The bound comes from the name table itself, so a row added there is accepted without a change
  // here.
  u8EventTriggerType = u8ReadType(pNode, "EVENT_TRIGGER_TYPE", std::size(ACTION_TRIGGER_TYPE_NAMES), TRIGGER_NONE);
  u8ActionTimeType = u8ReadType(pNode, "ACTION_TIME_TYPE", std::size(ACTION_TIME_TYPE_NAMES), TIME_TYPE_NONE);
  vReadTime(pNode, ActionTime);
  u8ActionType = u8ReadType(pNode, "ACTION_TYPE", std::size(ACTION_TYPE_NAMES), ACTION_NONE);
  strEventSlaveId = pNode->strGetAttributeValue("EVENT_SLAVE_ID", "");
  strActionSlaveId = pNode->strGetAttributeValue("ACTION_SLAVE_ID", "");
  strEventPortId = pNode->strGetAttributeValue("EVENT_PORT_ID", "");
  strActionPortId = pNode->strGetAttributeValue("ACTION_PORT_ID", "");
  strProgramName = pNode->strGetAttributeValue("PROGRAM_NAME", "");
  // Undoes the escaping of vWriteXml. The same fields must be treated on both sides, or the text
  // would come back as escape codes.
  strProgramParameters = NorvaBase::strUnescapeHex(pNode->strGetAttributeValue("PROGRAM_PARAMETERS", ""));
  strEmailSubject = pNode->strGetAttributeValue("EMAIL_SUBJECT", "");
  strEmailMessage = NorvaBase::strUnescapeHex(pNode->strGetAttributeValue("EMAIL_MESSAGE", ""));
  strEmailReceiverAddress = pNode->strGetAttributeValue("EMAIL_RECEIVER_ADDRESS", "");
  // From here on the fallback is the field's present value, not a fixed one, so a node without
  // these keys leaves the fields as they were.
  u32PreviousPortValue = u32ReadUnsigned(pNode, "PREVIOUS_PORT_VALUE", u32PreviousPortValue);
  u32PortValue = u32ReadUnsigned(pNode, "PORT_VALUE", u32PortValue);
  u8PopupMessageType = u8ReadType(pNode, "POPUP_MESSAGE_TYPE", std::size(POPUP_TYPE_NAMES), u8PopupMessageType);
  strPopupMessageText = pNode->strGetAttributeValue("POPUP_MESSAGE_TEXT", strPopupMessageText);
}

void TActionItem::vCheckAssociation(const TActionItem* pSelected) {
  // Cleared first, so the mark of an earlier selection goes even when nothing is selected now.
  u8Associated = 0;
  if (pSelected == nullptr || pSelected->strActionItemId == strActionItemId) return;
  // Empty port IDs are left out, or all rules without a port would count as sharing one. Event
  // ports are compared with event ports and action ports with action ports: a port that triggers
  // one rule and is switched by the other gives no match here.
  const bool bSharesEventPort = !pSelected->strEventPortId.empty() && pSelected->strEventPortId == strEventPortId;
  const bool bSharesActionPort = !pSelected->strActionPortId.empty() && pSelected->strActionPortId == strActionPortId;
  if (bSharesEventPort || bSharesActionPort || pSelected->strEventSlaveId == strEventSlaveId ||
      pSelected->strActionSlaveId == strActionSlaveId) {
    u8Associated = 1;
  }
}

String TActionItem::strGetSlaveName(const TMDIChild* pSlave) {
  return pSlave != nullptr ? pSlave->strGetName() : String();
}

// A rule that has port IDs but no links yet marks nothing.
void TActionItem::vMarkPorts(std::uint8_t u8Automated) const {
  if (m_pActionPort != nullptr) m_pActionPort->vSetAutomated(u8Automated != 0);
  if (m_pEventPort != nullptr) m_pEventPort->vSetAutomated(u8Automated != 0);
}

// Sets marks and clears none. The marks of a departing rule have to be cleared with vMarkPorts(0)
// before this runs, since clearing afterwards would also unmark a port that another rule still
// uses.
void vMarkPortsOfActions(TActionItemList& actions) {
  for (std::uint32_t i = 0; i < actions.u32GetCount(); ++i) actions.pGetItem(i)->vMarkPorts(1);
}
