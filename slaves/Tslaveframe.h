// TSlaveFrame: one module of a slave (the base unit or an extension): the
// ports a module can have and their list, its device type (which decides the
// ports it has), the texts of its part of the device data, its tree node, and
// the panels of its ports, made when the module is first present.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "comm/Tvexonport.h"
#include "platform/Frames.h"
#include "platform/StdCtrls.h"
#include "platform/StringList.h"

class TXMLNode;
class TSlaveFrame;
class TDigitalOutputPortFrame;
class TDigitalInputPortFrame;
class TAnalogOutputPortFrame;
class TAnalogInputPortFrame;
class TCounterOutputPortFrame;
class TCounterInputPortFrame;

// A module event with the port it concerns.
using TModulePortEvent = std::function<void(TSlaveFrame* pModule, TVexonPort* pPort)>;

// Ownership: the frame owns its ports, their panels, its port list (which
// holds the ports without owning them) and its own ID list; the shared ID
// list is lent (set it before IDs are generated or read). GUI thread only.
// Bad input: a hex text with a character that is not a hex digit raises
// "Invalid HexString" (decoding stops there); a module node whose
// DEVICE_TYPE is missing, no number or outside 0..5 raises EConvertError
// before the module changes; a null node leaves the module as it is.
class TSlaveFrame : public TFrame {
 public:
  // The identifiers of the ports in the order of the port list. The order
  // is stored: PORT_ID_LIST gives its n-th ID to the n-th port.
  static constexpr std::uint32_t PORT_COUNT = 20;
  static const std::array<const char*, PORT_COUNT> PORT_IDENTIFIERS;

  explicit TSlaveFrame(TComponent* AOwner);
  ~TSlaveFrame() override;

  // The boxes and panels exist once the module was present (null before).
  TGroupBox* OutBox = nullptr;
  TGroupBox* InBox = nullptr;
  std::array<TDigitalOutputPortFrame*, 6> DigitalOutputPortFrames{};
  std::array<TDigitalInputPortFrame*, 6> DigitalInputPortFrames{};
  std::array<TAnalogOutputPortFrame*, 2> AnalogOutputPortFrames{};
  std::array<TAnalogInputPortFrame*, 2> AnalogInputPortFrames{};
  std::array<TCounterOutputPortFrame*, 2> CounterOutputPortFrames{};
  std::array<TCounterInputPortFrame*, 2> CounterInputPortFrames{};

  // Events (unset ones are skipped), panels made or not. OnPortRefresh
  // (a port's label or unit changed) passes the frame as Sender; the others
  // pass the frame and the port.
  TNotifyEvent OnPortRefresh;
  std::function<void()> OnDeviceTypeChanged;
  TModulePortEvent OnDigitalOutputClick;
  TModulePortEvent OnInputChanged;
  TModulePortEvent OnDigitalInputChanged;
  TModulePortEvent OnAnalogInputChanged;
  TModulePortEvent OnPortValueChanged;
  TModulePortEvent OnCounterClearRequest;

  // ---- Ports and device type
  TVexonPortList* pGetPortList() { return &m_PortList; }
  // The port filed under its identifier ("DO1" .. "CI2").
  TVexonPort* pGetPort(const String& strIdentifier) const { return m_PortList.pFindPortById(strIdentifier); }
  std::uint8_t u8GetDeviceType() const { return m_u8DeviceType; }
  // Clears every port, then enables the ports of types 1..5 (type 0 and
  // other values keep every enabled flag).
  void vSetDeviceType(std::uint8_t u8DeviceType);
  std::uint8_t u8GetPresent() const { return m_u8Present; }
  // Shows the module while present, making its panels the first time.
  void vSetPresent(std::uint8_t u8Present);
  std::uint8_t u8GetLayout() const { return m_u8Layout; }
  // 2 outputs only, 3 inputs only, any other value both boxes.
  void vSetLayout(std::uint8_t u8Layout);
  String strGetSlaveName() const { return m_strSlaveName; }
  void vSetSlaveName(const String& strName);
  String strGetExtName() const { return m_strExtName; }
  void vSetExtName(const String& strName);
  void vSetReadOnly(std::uint8_t u8ReadOnly);
  // Clears the value of every port, then latches the outputs.
  void vClearPorts();
  // Recomputes the alarm states of AI1 and AI2 from their raw values
  // (device types 1 and 2 only).
  void vUpdateAnalogAlarmStates();

  // ---- Unique port IDs
  void vSetIdList(TStrings* pIdList) { m_pSharedIds = pIdList; }
  // The module's own IDs (for removing the routes of its ports).
  TStrings* pGetOwnIdList() { return &m_OwnIds; }
  // Fresh IDs (slave ID + 4 hex digits) for every port, free in the shared
  // list; the module's previous IDs are released first.
  void vGenerateIds(const String& strSlaveId);
  void vReleaseIds();
  void vGetPortIds(TStrings* pIds, std::uint8_t u8Clear);
  bool bHasPortId(const String& strId) const { return pFindPort(strId) != nullptr; }
  TVexonPort* pFindPort(const String& strId) const;
  void vSetPortValueById(const String& strId, std::uint32_t u32Value);
  std::uint32_t u32GetPortValueById(const String& strId) const;
  String strGetPortLabel(const String& strId) const;
  bool bSetPortRouted(const String& strId, bool bRouted, const String& strRouteText);
  std::uint32_t u32GetRoutedInputCount() const;

  // ---- Collectors: append ports, by device type, under their unique IDs.
  void vCollectDigitalOutputPorts(TVexonPortList* pList) const;
  void vCollectDigitalInputPorts(TVexonPortList* pList) const;
  void vCollectAnalogOutputPorts(TVexonPortList* pList) const;
  void vCollectAnalogInputPorts(TVexonPortList* pList) const;
  void vCollectCounterOutputPorts(TVexonPortList* pList) const;
  void vCollectCounterInputPorts(TVexonPortList* pList) const;
  void vCollectOutputPorts(TVexonPortList* pList) const;
  void vCollectInputPorts(TVexonPortList* pList) const;
  void vCollectDigitalPorts(TVexonPortList* pList) const;
  void vCollectRoutedDigitalInputPorts(TVexonPortList* pList) const;
  void vCollectRoutedAnalogInputPorts(TVexonPortList* pList) const;
  void vCollectRoutedCounterInputPorts(TVexonPortList* pList) const;
  void vCollectRoutedInputPorts(TVexonPortList* pList) const;
  // Outputs neither routed nor automated, for the route editor.
  void vCollectAvailableOutputPorts(TVexonPortList* pList) const;

  // ---- Device data texts (upper-case hex)
  String strGetDigitalOutputText() const;
  String strGetAnalogOutputText() const;
  String strGetCounterOutputText() const;
  String strGetCounterModeDigit() const;
  void vLatchDigitalOutputs();
  void vLatchAnalogOutputs();
  void vLatchCounterOutputs();
  void vLatchOutputs();
  // After a written counter module is acknowledged: what the device now
  // counts towards, its value in frequency mode and 0 otherwise.
  void vRememberWrittenCounterOutputs();
  // The module's part of a write: the digital mask from the ports, the
  // analog and counter parts as latched.
  String strGetOutputBits() const;
  // The module's safe-mode state, from the ports' present values.
  String strGetSafeModeText() const;
  String strGetSafeModeSettings() const { return m_strSafeModeSettings; }
  void vSetSafeModeSettings(const String& strSettings) { m_strSafeModeSettings = strSettings; }
  void vDecodePortData(const String& strText);
  void vDecodeOutputData(const String& strText);
  void vRestoreOutputs();

  // ---- The module node (EXTENSION_n of a SLAVE node)
  void vWriteSettings(TXMLNode* pNode, std::uint8_t u8WithIds) const;
  void vReadSettings(TXMLNode* pNode, std::uint8_t u8WithIds);
  void vWriteNetworkSettings(TXMLNode* pNode) const;
  void vReadNetworkSettings(TXMLNode* pNode);
  // Another PC's write: VALUE of each output that no route or action
  // drives; then every port counts as confirmed.
  void vReadOutputPortValues(TXMLNode* pNode);

 private:
  // Raises the module's events from the port's own.
  void vListenToPort(TVexonPort* pPort);
  void vBuildPanels();
  // The boxes' heights by device type, and their places by layout once set.
  void vPlaceBoxes();
  // The ports named by the identifiers that the device type has, in order.
  void vCollect(TVexonPortList* pList, std::initializer_list<const char*> identifiers,
                bool bRoutedOnly = false) const;
  // The digital outputs of the type, and their bits in the mask.
  std::uint32_t u32DigitalMask(const char* pszPrefix) const;
  void vSetDigitalFromMask(const char* pszPrefix, std::uint32_t u32Mask);
  void vSetPortsConfirmed(std::initializer_list<const char*> identifiers);
  // Reads DEVICE_TYPE strictly: 0..5, else EConvertError.
  static std::uint8_t u8ReadDeviceType(TXMLNode* pNode);
  void vWritePorts(TXMLNode* pNode, bool bWithIds) const;

  std::array<TVexonPort, PORT_COUNT> m_Ports;
  TVexonPortList m_PortList{"PortList"};
  TStringList m_OwnIds;
  TStrings* m_pSharedIds = nullptr;
  std::uint8_t m_u8DeviceType = 0;
  std::uint8_t m_u8Layout = 1;
  bool m_bLaidOut = false;
  String m_strDigitalOutputText;
  String m_strPreviousAnalogText;
  String m_strAnalogText;
  String m_strPreviousCounterText;
  String m_strCounterText;
  String m_strSafeModeSettings = "0000000";
  String m_strSlaveName;
  String m_strExtName;
  std::uint8_t m_u8Present = 0;
};
