// The slave window's SLAVE node: its file form (workspaces, slave files),
// its network form (Vod Odavovi messages) and the check that a node read
// from outside passes before any of it is applied.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "comm/Tcomportconnection.h"
#include "foundation/NorvaBase.h"
#include "foundation/Txmlnode.h"
#include "platform/StringList.h"
#include "slaves/TSlave.h"

namespace {

constexpr std::uint32_t kModuleCount = 4;

// The numbers the readers convert, with their ranges. A required key has
// no usable default in one of the readers (the file form converts
// SAFE_MODE_TYPE strictly, the network form SLAVE_ADDRESS); both writers
// always write both.
struct TNumberKey {
  const char* pszKey;
  std::uint32_t u32Min;
  std::uint32_t u32Max;
  bool bRequired;
};
constexpr TNumberKey kNumberKeys[] = {
    {"SLAVE_ADDRESS", 0, 127, true},
    {"SAFE_MODE_TYPE", 0, 4, true},
    {"SLAVE_UPDATE_MODE", 0, 2, false},
    {"CONNECTION_TYPE", 0, 7, false},
    {"SLAVE_ALARM", 0, 3, false},
    {"CONNECTION_STATE", 0, std::numeric_limits<std::uint32_t>::max(), false},
    {"LOST_CONNECTION_COUNT", 0, std::numeric_limits<std::uint32_t>::max(), false},
    // Its milliseconds must fit the poll timer's 32-bit interval.
    {"LOST_CONNECTION_TIME", 1, 4294967, false},
};

// Digits only: no sign, blank or hex prefix, which the runtime's integer
// conversion would take.
std::optional<std::uint32_t> oPlainDecimal(const String& strText) {
  if (strText.empty() || !std::all_of(strText.begin(), strText.end(), NorvaBase::bIsDigit)) return std::nullopt;
  std::uint32_t u32Value = 0;
  const auto result = std::from_chars(strText.data(), strText.data() + strText.size(), u32Value);
  if (result.ec != std::errc()) return std::nullopt;
  return u32Value;
}

// "" and "0" leave a time as it is; anything else must be a time of day as
// TTimeOfDay reads it: one or two digits per field.
bool bIsTimeText(const String& strText) {
  if (strText.empty() || strText == "0") return true;
  const std::uint32_t au32Max[] = {23, 59, 59};
  std::size_t szStart = 0;
  for (std::uint32_t u32Field = 0; u32Field < 3; ++u32Field) {
    const std::size_t szEnd = u32Field < 2 ? strText.find(':', szStart) : strText.size();
    if (szEnd == String::npos || szEnd - szStart > 2) return false;
    const auto oValue = oPlainDecimal(strText.substr(szStart, szEnd - szStart));
    if (!oValue || *oValue > au32Max[u32Field]) return false;
    szStart = szEnd + 1;
  }
  return true;
}

String strModuleNodeName(std::uint32_t u32Index) { return "EXTENSION_" + NorvaBase::strIntToText(u32Index); }

// What the module readers convert: DEVICE_TYPE strictly, and every port
// node, tried on a scratch port so that a value no reader takes shows here.
String strModuleFault(TXMLNode* pModuleNode) {
  const String strName = pModuleNode->strGetName();
  const auto oType = oPlainDecimal(pModuleNode->strGetAttributeValue("DEVICE_TYPE", ""));
  if (!oType || *oType > 5) return strName + ": DEVICE_TYPE is not a device type 0-5";
  for (const char* pszPort : TSlaveFrame::PORT_IDENTIFIERS) {
    TXMLNode* pPortNode = pModuleNode->GetNode(pszPort);
    if (pPortNode == nullptr) continue;
    try {
      TVexonPort scratch;
      scratch.vReadXmlWithId(pPortNode);
    } catch (const Exception& e) {
      return strName + "->" + pszPort + ": " + e.Message;
    }
  }
  return String();
}

// The first fault of the node, or "" when it has none.
String strNodeFault(TXMLNode* pNode) {
  if (pNode == nullptr) return "no SLAVE node";
  for (const TNumberKey& key : kNumberKeys) {
    const TXMLAttribute* pAttribute = pNode->GetAttribute(key.pszKey);
    if (pAttribute == nullptr) {
      if (key.bRequired) return String(key.pszKey) + " is missing";
      continue;
    }
    const auto oValue = oPlainDecimal(pAttribute->strGetValue());
    if (!oValue || *oValue < key.u32Min || *oValue > key.u32Max) {
      return String(key.pszKey) + " '" + pAttribute->strGetValue() + "' is not a number " +
             NorvaBase::strIntToText(key.u32Min) + "-" + NorvaBase::strIntToText(key.u32Max);
    }
  }
  for (const char* pszKey : {"UPDATE_TIME", "SAFE_MODE_TIME"}) {
    const String strTime = pNode->strGetAttributeValue(pszKey, "");
    if (!bIsTimeText(strTime)) return String(pszKey) + " '" + strTime + "' is not a time of day";
  }
  const TXMLAttribute* pExtensions = pNode->GetAttribute("EXTENSIONS");
  if (pExtensions == nullptr) return "EXTENSIONS is missing";
  const String& strExtensions = pExtensions->strGetValue();
  if (strExtensions.size() != 3 || strExtensions.find_first_not_of("12F") != String::npos) {
    return "EXTENSIONS '" + strExtensions + "' is not three of 1, 2, F";
  }
  for (std::uint32_t n = 0; n < kModuleCount; ++n) {
    TXMLNode* pModuleNode = pNode->GetNode(strModuleNodeName(n));
    if (pModuleNode == nullptr) continue;
    const String strFault = strModuleFault(pModuleNode);
    if (!strFault.empty()) return strFault;
  }
  return String();
}

void vRefuseBadNode(TXMLNode* pNode, const char* pszWhere) {
  const String strFault = strNodeFault(pNode);
  if (!strFault.empty()) throw EConvertError(NorvaBase::strExceptionText(strFault, pszWhere));
}

// Only after the check: a present value is a plain decimal in its range.
std::uint32_t u32Number(TXMLNode* pNode, const char* pszKey, std::uint32_t u32Default) {
  const TXMLAttribute* pAttribute = pNode->GetAttribute(pszKey);
  return pAttribute != nullptr ? oPlainDecimal(pAttribute->strGetValue()).value_or(u32Default) : u32Default;
}

std::uint8_t u8Number(TXMLNode* pNode, const char* pszKey, std::uint8_t u8Default) {
  return static_cast<std::uint8_t>(u32Number(pNode, pszKey, u8Default));
}

TTimeOfDay ReadTime(TXMLNode* pNode, const char* pszKey, TTimeOfDay time) {
  time.vSetFromText(pNode->strGetAttributeValue(pszKey, ""));
  return time;
}

// Both forms in their own orders: the network form adds PROGRAM_ID after
// LAYOUT, names the slave by its name rather than the caption, and ends
// with SLAVE_ALARM and CONNECTION_STATE.
void vWriteAttributes(const TMDIChild& slave, TXMLNode* pNode, bool bNetwork) {
  auto add = [pNode](const char* pszKey, const String& strValue) { pNode->AddAttribute(pszKey, strValue); };
  auto number = [](std::int64_t i64Value) { return NorvaBase::strIntToText(i64Value); };
  add("LEFT", number(slave.Left()));
  add("TOP", number(slave.Top()));
  add("LAYOUT", number(slave.u8GetLayoutStyle()));
  if (bNetwork) add("PROGRAM_ID", slave.strGetHostProgramId());
  add("SLAVE_ID", slave.strGetSlaveId());
  add("SLAVE_ADDRESS", number(slave.u32GetAddress()));
  add("UPDATE_TIME", slave.GetUpdateTime().strGetTime());
  add("SLAVE_UPDATE_MODE", number(slave.u8GetUpdateMode()));
  add("NAME", bNetwork ? slave.strGetName() : slave.Caption());
  add("EXTENSIONS", slave.strGetExtensions());
  add("CONNECTION_TYPE", number(slave.u8GetConnectionType()));
  add("SAFE_MODE_TYPE", number(slave.u8GetSafeModeType()));
  add("SAFE_MODE_TIME", slave.GetSafeModeTime().strGetTime());
  if (!bNetwork) return;
  add("SLAVE_ALARM", number(slave.u8GetErrorState()));
  add("CONNECTION_STATE", number(slave.bIsConnected() ? 1 : 0));
}

}  // namespace

bool TMDIChild::bCheckSlaveNode(TXMLNode* pNode, String* pstrError) {
  const String strFault = strNodeFault(pNode);
  if (pstrError != nullptr) *pstrError = strFault;
  return strFault.empty();
}

void TMDIChild::vWriteSettings(TXMLNode* pNode, std::uint8_t u8WithIds) const {
  vWriteAttributes(*this, pNode, false);
  for (std::uint32_t n = 0; n < kModuleCount; ++n) {
    m_Modules[n]->vWriteSettings(pNode->AddNode(strModuleNodeName(n)), u8WithIds);
  }
}

void TMDIChild::vWriteNetworkSettings(TXMLNode* pNode) const {
  vWriteAttributes(*this, pNode, true);
  for (std::uint32_t n = 0; n < kModuleCount; ++n) {
    m_Modules[n]->vWriteNetworkSettings(pNode->AddNode(strModuleNodeName(n)));
  }
}

String TMDIChild::strBuildSlaveXml() const {
  TXMLNode node("SLAVE");
  vWriteNetworkSettings(&node);
  return node.strGetAsText();
}

const String& TMDIChild::strGetSharedSlaveXml() {
  const TMonotonicTime now = MonotonicNow();
  if (!m_SharedXmlAt || now - *m_SharedXmlAt >= SLAVE_XML_SHARED_FOR) {
    m_strSharedXml = strBuildSlaveXml();
    m_SharedXmlAt = now;
  }
  return m_strSharedXml;
}

void TMDIChild::vReadSettings(TXMLNode* pNode, std::uint8_t u8ApplyMode, std::uint8_t u8ReadId) {
  vRefuseBadNode(pNode, "TMDIChild::vReadSettings");
  if (u8ReadId == 1) {
    m_strSlaveId = pNode->strGetAttributeValue("SLAVE_ID", "");
    if (m_pIdList != nullptr) m_pIdList->Add(m_strSlaveId);
  }
  // The connection type goes first: it names the slot whose state decides
  // whether the update mode is applied.
  vSetConnectionType(u8Number(pNode, "CONNECTION_TYPE", 0));
  vSetUpdateTime(ReadTime(pNode, "UPDATE_TIME", m_UpdateTime));
  vApplyTimerInterval();
  const TComPortConnection* pConnection = pGetCommPortConnection();
  if (u8ApplyMode == 1 && pConnection != nullptr && pConnection->bGetConnected()) {
    vSetUpdateMode(u8Number(pNode, "SLAVE_UPDATE_MODE", 0));
  }
  vSetName(pNode->strGetAttributeValue("NAME", ""));
  vSetAddress(u32Number(pNode, "SLAVE_ADDRESS", 0));
  vSetExtensions(pNode->strGetAttributeValue("EXTENSIONS", ""));
  vSetSafeModeType(u8Number(pNode, "SAFE_MODE_TYPE", 0));
  vSetSafeModeTime(ReadTime(pNode, "SAFE_MODE_TIME", GetSafeModeTime()));
  m_u32LostConnectionLimit = u32Number(pNode, "LOST_CONNECTION_COUNT", m_u32LostConnectionLimit);
  m_u32LostConnectionTime = u32Number(pNode, "LOST_CONNECTION_TIME", m_u32LostConnectionTime);
  for (std::uint32_t n = 0; n < kModuleCount; ++n) {
    m_Modules[n]->vReadSettings(pNode->GetNode(strModuleNodeName(n)), u8ReadId);
  }
}

void TMDIChild::vReadNetworkSettings(TXMLNode* pNode) {
  vRefuseBadNode(pNode, "TMDIChild::vReadNetworkSettings");
  // The host's news of the slave ends a write waiting for its answer.
  if (m_u8LastRequest == REQUEST_WRITE) {
    vSetSending(0);
    m_u8RequestSent = 0;
    vReportRequestError(0);
  }
  vSetAddress(u32Number(pNode, "SLAVE_ADDRESS", 0));
  vSetHostProgramId(pNode->strGetAttributeValue("PROGRAM_ID", ""));
  m_strSlaveId = pNode->strGetAttributeValue("SLAVE_ID", "");
  if (m_u8Remote == 0) vReportRequestError(u8Number(pNode, "SLAVE_ALARM", 0));
  vSetConnectionType(u8Number(pNode, "CONNECTION_TYPE", 0));
  vSetUpdateMode(u8Number(pNode, "SLAVE_UPDATE_MODE", 0));
  vSetUpdateTime(ReadTime(pNode, "UPDATE_TIME", m_UpdateTime));
  vSetName(pNode->strGetAttributeValue("NAME", ""));
  vSetExtensions(pNode->strGetAttributeValue("EXTENSIONS", ""));
  vSetSafeModeType(u8Number(pNode, "SAFE_MODE_TYPE", 0));
  vSetSafeModeTime(ReadTime(pNode, "SAFE_MODE_TIME", GetSafeModeTime()));
  vSetRemoteConnected(u32Number(pNode, "CONNECTION_STATE", 0) != 0 ? 1 : 0);
  for (std::uint32_t n = 0; n < kModuleCount; ++n) {
    m_Modules[n]->vReadNetworkSettings(pNode->GetNode(strModuleNodeName(n)));
  }
}
