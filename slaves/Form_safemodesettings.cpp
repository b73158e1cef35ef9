/*
 * Edits one slave's safe mode in a dialog and moves it between three places: the slave window, the
 * controls and the device. Showing the form loads the mode, the time and four frames of output
 * states from the slave window, and closing it writes them back. The two request buttons build a
 * packet in Prot, send it through bExchange and parse the replies into that same packet, so the
 * request text has to be built first. m_pSlave can become null while an exchange serves events,
 * which is why it is tested again after each wait.
 */
#include "slaves/Form_safemodesettings.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "comm/Commport.h"
#include "comm/Tcomportconnection.h"
#include "comm/Tcomportexchange.h"
#include "comm/Vexonprotocol.h"
#include "components/Led.h"
#include "components/Selecttimedialog.h"
#include "components/Valuebar.h"
#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"
#include "foundation/ScopeExit.h"
#include "foundation/Thelpfilehandler.h"
#include "platform/Bars.h"
#include "platform/EventDispatch.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "slaves/TSlave.h"
#include "slaves/Tslaveframe.h"

TSafeModeSettingsForm* SafeModeSettingsForm = nullptr;

namespace {

// The highest mode number, and the one mode in which the frames can be edited; it also bounds the
// list of modes and the mode accepted in a reply.
constexpr std::uint8_t SAFE_MODE_DEFINED_PORTS = 4;
constexpr std::uint8_t UPDATE_MODE_TIME = 2;
constexpr std::uint32_t LAST_MINUTE_OF_DAY = 23 * 60 + 59;
// The wait for replies: passes of 100 ms, the progress going up by 2 each.
constexpr std::int32_t WAIT_PROGRESS_END = 100;
// From 0 in steps of 2 up to 100 makes 50 passes, which at 100 ms each is a wait of about 5
// seconds. A change here alters the timeout as well as the look of the bar.
constexpr std::int32_t WAIT_PROGRESS_STEP = 2;
constexpr std::uint32_t WAIT_PASS_MS = 100;
// A CFS text: addresses (4), port type characters (3), length (2), "CFS"
// and the mode/time record (5) stand before the port values; the CRC (4)
// follows them.
constexpr std::size_t CFS_VALUES_AT = 4 + 3 + 2 + 3 + 5;
constexpr std::size_t CRC_LENGTH = 4;

// Each left edge is the one before plus 166, the frame width of 165 and a gap of 1; the last frame
// ends at 506 + 165 = 671, inside the client width of 681.
constexpr int FRAME_LEFTS[4] = {8, 174, 340, 506};
constexpr int FRAME_TOP = 102;
constexpr int FRAME_WIDTH = 165;

const char* const ERROR_NO_RESPONSE = "Error during get! No response from slave!";
const char* const ERROR_UNEXPECTED = "Error during get! Unexpected response from slave!";

}  // namespace

TSafeModeSettingsForm::TSafeModeSettingsForm(TComponent* AOwner) : TForm(AOwner) {
  Name = "SafeModeSettingsForm";
  SetCaption("Safe Mode Settings");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(681);
  SetClientHeight(381);

  ToolBar1 = new TToolBar(this);
  ToolBar1->SetParent(this);
  ValueBar = new TValueBar(this);
  ValueBar->SetParent(ToolBar1);
  ValueBar->SetHeight(20);
  ValueBar->vSetMax(100);
  ValueBar->vSetLowPoint(0);
  ValueBar->vSetHighPoint(100);
  ValueBar->vSetTextFontStyle(TFontStyles{fsBold});
  ValueBar->vSetBGColor(clWhite);
  ValueBar->vSetNeedleEnabled(true);
  ValueBar->vSetTextEnabled(true);
  ValueBar->vSetText("");

  auto newLabel = [this](const String& strCaption, int iLeft, int iTop) {
    auto* pLabel = new TLabel(this);
    pLabel->SetParent(this);
    pLabel->SetCaption(strCaption);
    pLabel->SetLeft(iLeft);
    pLabel->SetTop(iTop);
    return pLabel;
  };
  Label1 = newLabel("Safe Mode", 8, 34);
  SafeModeSelect = new TComboBox(this);
  SafeModeSelect->SetParent(this);
  SafeModeSelect->SetStyle(csDropDownList);
  SafeModeSelect->SetBounds(8, 52, 160, 21);
  // Items go in by ascending mode number from 0 to 4, so an item's index is its mode;
  // SafeModeSelectChange and vUpdateCaption rely on this.
  for (std::int8_t i8Mode = 0; i8Mode <= static_cast<std::int8_t>(SAFE_MODE_DEFINED_PORTS); ++i8Mode) {
    SafeModeSelect->Items()->Add(strGetSafeModeName(i8Mode));
  }
  SafeModeSelect->OnChange = [this](TObject* Sender) { SafeModeSelectChange(Sender); };
  Label2 = newLabel("Safe Mode Time", 174, 34);
  SafeModeTimePanel = new TPanel(this);
  SafeModeTimePanel->SetParent(this);
  SafeModeTimePanel->SetBounds(174, 52, 100, 21);
  SafeModeTimePanel->SetCaption("00:01:00");
  SafeModeTimePanel->OnClick = [this](TObject* Sender) { SafeModeTimePanelClick(Sender); };
  Label1->SetFocusControl(SafeModeSelect);
  Label2->SetFocusControl(SafeModeTimePanel);
  HelpLed = new TLed(this, "?", lsCircle);
  HelpLed->SetParent(this);
  HelpLed->SetBounds(651, 34, 22, 22);
  HelpLed->vSetLedTextFontColor(clWhite);
  HelpLed->vSetONColor(clLime);
  HelpLed->vSetOFFColor(clPurple);
  HelpLed->OnLedClick = [this](TObject* Sender) { HelpLedClick(Sender); };

  static const char* const HEADINGS[4] = {"Slave", "Extension 1", "Extension 2", "Extension 3"};
  TLabel** labels[4] = {&Ext0Label, &Ext1Label, &Ext2Label, &Ext3Label};
  TSlaveFrame** frames[4] = {&Ext0, &Ext1, &Ext2, &Ext3};
  for (std::uint32_t n = 0; n < 4; ++n) {
    TLabel* pLabel = newLabel(HEADINGS[n], FRAME_LEFTS[n], 84);
    pLabel->Font.SetStyle(TFontStyles{fsBold});
    *labels[n] = pLabel;
    auto* pFrame = new TSlaveFrame(this);
    pFrame->Name = "Ext" + NorvaBase::strIntToText(static_cast<std::int32_t>(n));
    pFrame->SetParent(this);
    pFrame->vSetPresent(1);
    // Only the output box shows, laid out as outputs only so that the input
    // box is hidden and no Tab reaches it: the safe mode holds output states.
    pFrame->vSetLayout(2);
    pFrame->SetBounds(FRAME_LEFTS[n], FRAME_TOP, FRAME_WIDTH, pFrame->Height());
    pFrame->vSetReadOnly(0);
    pFrame->vSetDeviceType(1);
    // An extension's ports are heard with its heading: each module shows
    // its ports by the same names.
    if (n > 0) pFrame->vSetExtName(HEADINGS[n]);
    // A click flips the state in this window alone: 0 becomes 1 and anything else becomes 0. The
    // device gets it with Set Settings, the slave window at closing.
    pFrame->OnDigitalOutputClick = [](TSlaveFrame*, TVexonPort* pPort) {
      pPort->vSetValue(pPort->u32GetValue() == 0 ? 1 : 0);
    };
    *frames[n] = pFrame;
  }

  auto newButton = [this](const String& strCaption, int iLeft, TNotifyEvent onClick) {
    auto* pButton = new TButton(this);
    pButton->SetParent(this);
    pButton->SetCaption(strCaption);
    pButton->SetBounds(iLeft, 350, 100, 25);
    pButton->OnClick = std::move(onClick);
    return pButton;
  };
  SetButton = newButton("Set Settings", 8, [this](TObject* Sender) { SetButtonClick(Sender); });
  GetButton = newButton("Get Settings", 114, [this](TObject* Sender) { GetButtonClick(Sender); });
  CloseButton = newButton("Close", 573, [this](TObject*) { Close(); });

  Prot = new TVexonProtocol(this);
  SelectTimeDialog = new TSelectTimeDialog(this);
  SelectTimeDialog->TimeSelectionItems = TdTimeSelectionItems{tsiHOUR, tsiMIN};
  SelectTimeDialog->Caption = "Select time";

  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  OnResize = [this](TObject* Sender) { FormResize(Sender); };
  FormResize(this);
}

// Index 0 is the base and 1 to 3 the extensions, as in the slave's modules. The index is not
// checked, so callers must stay below 4.
TSlaveFrame* TSafeModeSettingsForm::pGetFrame(std::uint32_t u32Index) const {
  const std::array<TSlaveFrame*, 4> frames{Ext0, Ext1, Ext2, Ext3};
  return frames[u32Index];
}

// ---- Loading and storing -------------------------------------------------------

void TSafeModeSettingsForm::FormShow(TObject*) {
  if (m_pSlave == nullptr) return;
  // The last slave's exchange is over.
  ValueBar->vSetValue(0);
  ValueBar->vSetText("");
  m_u8SafeMode = m_pSlave->u8GetSafeModeType();
  m_SafeModeTime = m_pSlave->GetSafeModeTime();
  for (std::uint32_t n = 0; n < 4; ++n) vLoadModuleFrame(n);
  vUpdateFrames();
  vEnableButtons(true);
  vUpdateCaption();
}

void TSafeModeSettingsForm::vLoadModuleFrame(std::uint32_t u32Index) {
  TSlaveFrame* pFrame = pGetFrame(u32Index);
  TSlaveFrame* pModule = m_pSlave->pGetModule(u32Index);
  pFrame->vSetDeviceType(pModule->u8GetDeviceType());
  try {
    pFrame->vDecodeOutputData(pModule->strGetSafeModeSettings());
  } catch (const Exception&) {
    // Stored states that are no hex text: the module starts from all off.
    pFrame->vClearPorts();
  }
  const std::uint8_t u8Type = pFrame->u8GetDeviceType();
  if (u8Type == 4 || u8Type == 5) {
    pFrame->pGetPort("CO1")->vSetEnabled(false);
    pFrame->pGetPort("CO2")->vSetEnabled(false);
  }
  TVexonPortList* pPorts = pFrame->pGetPortList();
  TVexonPortList* pModulePorts = pModule->pGetPortList();
  for (std::uint32_t i = 0; i < pPorts->u32GetCount(); ++i) {
    TVexonPort* pPort = pPorts->pGetPort(i);
    const TVexonPort* pModulePort = pModulePorts->pGetPort(i);
    // Ports are paired by position, so a frame port with no counterpart in the module keeps its
    // own label and range.
    if (pModulePort == nullptr) continue;
    pPort->vSetLabel(pModulePort->strGetLabel());
    // So that analog outputs show the slave's units.
    if (pPort->u8Kind == TVexonPort::KIND_ANALOG) {
      pPort->vSetMaxValue(pModulePort->dGetMaxValue());
      pPort->vSetMinValue(pModulePort->dGetMinValue());
    }
  }
}

// Stores the edited values in the slave window, including the states of extensions that are hidden
// or disabled. With no slave bound nothing is stored.
void TSafeModeSettingsForm::FormClose(TObject*, TCloseAction& Action) {
  // The exchange serves events: a close then would leave it half done.
  if (m_bExchanging) {
    Action = caNone;
    return;
  }
  if (m_pSlave == nullptr) return;
  m_pSlave->vSetSafeModeType(m_u8SafeMode);
  m_pSlave->vSetSafeModeTime(m_SafeModeTime);
  for (std::uint32_t n = 0; n < 4; ++n) {
    m_pSlave->pGetModule(n)->vSetSafeModeSettings(pGetFrame(n)->strGetSafeModeText());
  }
}

// ---- The window ------------------------------------------------------------------

void TSafeModeSettingsForm::FormResize(TObject*) { ValueBar->SetWidth(Width() - 8); }

void TSafeModeSettingsForm::HelpLedClick(TObject*) {
  if (m_pHelpFileHandler != nullptr) m_pHelpFileHandler->vShowHelp("SafeModeSettings");
}

void TSafeModeSettingsForm::vEnableButtons(bool bEnabled) {
  for (TButton* pButton : {SetButton, GetButton, CloseButton}) pButton->SetEnabled(bEnabled);
}

void TSafeModeSettingsForm::vUpdateCaption() {
  if (m_pSlave != nullptr) SetCaption(m_pSlave->Caption() + " - Safe Mode Settings");
  SafeModeTimePanel->SetCaption(m_SafeModeTime.strGetTime());
  SafeModeSelect->SetItemIndex(m_u8SafeMode);
  vUpdateFrames();
}

// Enables, shows and types the frames from the mode and the extension text, where character n - 1
// belongs to extension n and 'F' means none. With "2F3" in Defined Ports mode, extensions 1 and 3
// are enabled and extension 2 is hidden. In the other modes the present extensions stay visible
// but disabled.
void TSafeModeSettingsForm::vUpdateFrames() {
  const bool bDefined = m_u8SafeMode == SAFE_MODE_DEFINED_PORTS;
  // Without a slave all three extensions count as absent, which also keeps the loop from reaching
  // m_pSlave when it is null.
  const String strExtensions = m_pSlave != nullptr ? m_pSlave->strGetExtensions() : String("FFF");
  const std::array<TLabel*, 4> labels{Ext0Label, Ext1Label, Ext2Label, Ext3Label};
  for (std::uint32_t n = 0; n < 4; ++n) {
    TSlaveFrame* pFrame = pGetFrame(n);
    bool bEnabled = bDefined;
    if (n > 0) bEnabled = bDefined && strExtensions.size() >= n && strExtensions[n - 1] != 'F';
    if (n > 0 && bEnabled) {
      // A type set again would clear the states just loaded or read.
      const std::uint8_t u8Type = m_pSlave->pGetModule(n)->u8GetDeviceType();
      if (pFrame->u8GetDeviceType() != u8Type) pFrame->vSetDeviceType(u8Type);
    }
    // An extension the slave lacks shows no ports (the frame would keep
    // those of the last slave that had one).
    pFrame->SetVisible(n == 0 || (strExtensions.size() >= n && strExtensions[n - 1] != 'F'));
    pFrame->SetEnabled(bEnabled);
    labels[n]->SetEnabled(bEnabled);
    TVexonPortList* pPorts = pFrame->pGetPortList();
    for (std::uint32_t i = 0; i < pPorts->u32GetCount(); ++i) pPorts->pGetPort(i)->vSetConfirmed(bEnabled);
  }
}

void TSafeModeSettingsForm::SafeModeSelectChange(TObject*) {
  const int iIndex = SafeModeSelect->ItemIndex();
  if (iIndex < 0) return;
  m_u8SafeMode = static_cast<std::uint8_t>(iIndex);
  vUpdateFrames();
}

// Lets the operator pick a time and checks it against the slave's update time. With an update time
// of 02:00 and update mode 2, choosing 01:30 brings the question: Yes opens the dialog again at
// the old time, No takes 02:00. Cancelling the dialog ends the loop with m_SafeModeTime unchanged.
void TSafeModeSettingsForm::SafeModeTimePanelClick(TObject*) {
  if (m_pSlave == nullptr) return;
  for (;;) {
    SelectTimeDialog->Time = m_SafeModeTime;
    if (!SelectTimeDialog->Execute()) break;
    const TTimeOfDay updateTime = m_pSlave->GetUpdateTime();
    if (SelectTimeDialog->Time <= updateTime && m_pSlave->u8GetUpdateMode() == UPDATE_MODE_TIME) {
      if (NorvaBase::bAskQuestion("Warning! Safe Mode Time is less than Auto Update Time! Safe Mode Reset will "
                                  "occur if Safe Mode Time is less than Auto Update Time.\r\n\r\nDo you want to "
                                  "set new Safe Mode Time now?",
                                  true)) {
        continue;
      }
      m_SafeModeTime = updateTime;
      NorvaBase::vShowInfoMessage("Safe Mode Time set to " + m_SafeModeTime.strGetTime() + ".");
      break;
    }
    m_SafeModeTime = SelectTimeDialog->Time;
    break;
  }
  vUpdateCaption();
}

// ---- Requests --------------------------------------------------------------------

String TSafeModeSettingsForm::strBuildSetPacket() {
  TVexonProtocolDataPacket* pPacket = Prot->pGetPacket();
  // The packet in Prot is shared with the replies, so what the last exchange left in it is cleared
  // before the new request is filled in.
  pPacket->vClearData();
  pPacket->vSetMasterAddress(m_pSlave->u32GetMasterAddress());
  pPacket->vSetSlaveAddress(m_pSlave->u32GetAddress());
  const String strExtensions = m_pSlave->strGetExtensions();
  pPacket->vSetPortTypesFromText(strExtensions);
  pPacket->vSetPacketType(vptCFS);
  // The device counts whole minutes.
  pPacket->ModeValue = {m_u8SafeMode, m_SafeModeTime.u32GetHour() * 60 + m_SafeModeTime.u32GetMinute()};
  pPacket->vSetPortType(0, Ext0->u8GetDeviceType());
  pPacket->vSetPortValueText(0, Ext0->strGetSafeModeText());
  for (std::uint32_t n = 1; n <= 3; ++n) {
    if (strExtensions.size() >= n && strExtensions[n - 1] != 'F') {
      pPacket->vSetPortValueText(n, pGetFrame(n)->strGetSafeModeText());
    }
  }
  return pPacket->strBuildPacketText();
}

String TSafeModeSettingsForm::strBuildGetPacket() {
  TVexonProtocolDataPacket* pPacket = Prot->pGetPacket();
  pPacket->vClearData();
  pPacket->vSetMasterAddress(m_pSlave->u32GetMasterAddress());
  pPacket->vSetSlaveAddress(m_pSlave->u32GetAddress());
  pPacket->vSetPacketType(vptCFG);
  return pPacket->strBuildPacketText();
}

// Binding does not load anything; the next FormShow does. Clearing the slave during an exchange is
// noticed by bExchange after the current pass, and the button handler then closes the window.
void TSafeModeSettingsForm::vSetSlave(TMDIChild* pSlave) {
  m_pSlave = pSlave;
  // An exchange under way ends first and closes the window then.
  if (pSlave == nullptr && Visible() && !m_bExchanging) Close();
}

void TSafeModeSettingsForm::SetButtonClick(TObject*) {
  if (m_pSlave == nullptr || m_bExchanging) return;
  vEnableButtons(false);
  TOnScopeExit enable{[this] { vEnableButtons(true); }};
  vSendSetPacket(strBuildSetPacket());
  // The slave window went away meanwhile. bExchange has returned and cleared its flag by now, so
  // FormClose lets this close through.
  if (m_pSlave == nullptr) Close();
}

void TSafeModeSettingsForm::GetButtonClick(TObject*) {
  if (m_pSlave == nullptr || m_bExchanging) return;
  vEnableButtons(false);
  TOnScopeExit enable{[this] { vEnableButtons(true); }};
  // An accepted reply means the slave was still bound after the last wait, and no message box runs
  // between that and the use of m_pSlave in vApplySafeModeReply.
  if (bSendGetPacket(strBuildGetPacket())) vApplySafeModeReply(*Prot->pGetPacket());
  if (m_pSlave == nullptr) {
    Close();
    return;
  }
  vUpdateFrames();
  vUpdateCaption();
}

// ---- The exchange ----------------------------------------------------------------

void TSafeModeSettingsForm::vShowProgress(std::int32_t i32Value) {
  ValueBar->vSetValue(i32Value);
  // The GUI thread is busy with the exchange: paint now, not when asked.
  ValueBar->Repaint();
}

// Sends the settings and waits for one reply, which must be an ACK. When nothing came, an empty
// text is parsed, and the type vptNONE picks the no-response message. The bar runs to its end
// after a failure too.
void TSafeModeSettingsForm::vSendSetPacket(const String& strPacket) {
  std::vector<String> replies;
  if (bExchange(strPacket, "Sending settings to slave...", 1, replies)) {
    Prot->ParseData(replies.empty() ? String() : replies[0]);
    const std::uint8_t u8Type = Prot->pGetPacket()->u8GetPacketType();
    if (u8Type == vptACK) {
      NorvaBase::vShowInfoMessage("Safe Mode successfully set to slave!");
    } else {
      NorvaBase::vShowErrorMessage(u8Type == vptNONE ? ERROR_NO_RESPONSE : ERROR_UNEXPECTED);
    }
  }
  ValueBar->vSetText("Finished...");
  vShowProgress(WAIT_PROGRESS_END);
}

// Expects two replies in order of arrival: first the ACK, then the CFS text with the settings.
// Each is parsed into the one packet in Prot, so the ACK has to be judged before the second text
// replaces it.
bool TSafeModeSettingsForm::bSendGetPacket(const String& strPacket) {
  std::vector<String> replies;
  bool bAccepted = false;
  if (bExchange(strPacket, "Getting settings from slave...", 2, replies)) {
    TVexonProtocolDataPacket* pReply = Prot->pGetPacket();
    Prot->ParseData(replies.empty() ? String() : replies[0]);
    if (pReply->u8GetPacketType() != vptACK) {
      NorvaBase::vShowErrorMessage(pReply->u8GetPacketType() == vptNONE ? ERROR_NO_RESPONSE : ERROR_UNEXPECTED);
    } else {
      Prot->ParseData(replies.size() > 1 ? replies[1] : String());
      if (pReply->u8GetPacketType() != vptCFS) {
        NorvaBase::vShowErrorMessage("Error during get! Received: " +
                                     strGetPacketTypeDescription(pReply->u8GetPacketType()) + " from slave!");
      } else if (!bAcceptSafeModeReply(*pReply)) {
        NorvaBase::vShowErrorMessage(ERROR_UNEXPECTED);
      } else {
        bAccepted = true;
      }
    }
  }
  ValueBar->vSetText("Finished...");
  vShowProgress(WAIT_PROGRESS_END);
  return bAccepted;
}

// Runs one request on the slave's port. True means the wait is over with the slave still bound,
// not that replies came: the callers look at the list for that. The list is appended to, so it has
// to be passed in empty.
bool TSafeModeSettingsForm::bExchange(const String& strPacket, const String& strProgressText, std::size_t szAwaited,
                                      std::vector<String>& replies) {
  vShowProgress(0);
  TComPortConnection* pConnection = m_pSlave->pGetCommPortConnection();
  if (pConnection == nullptr || !pConnection->bGetConnected()) {
    NorvaBase::vShowErrorMessage(m_pSlave->strGetConnectionName() + " must be connect!");
    return false;
  }
  // Set before the first wait, since a close or a button click served from then on has to be
  // turned away. The guard is declared outside the inner block, so the flag drops after the
  // exchange object is gone.
  m_bExchanging = true;
  TOnScopeExit done{[this] { m_bExchanging = false; }};
  {
    // The slot is paused only here: the boxes that report the outcome
    // come after it serves its other slaves again.
    TComPortExchange exchange(pConnection);
    TCommPort* pPort = exchange.pGetCommPort();
    ValueBar->vSetText(strProgressText);
    pPort->WriteString(strPacket);
    for (std::int32_t i = 0; i < WAIT_PROGRESS_END; i += WAIT_PROGRESS_STEP) {
      // The wait below may have run the code that unbinds the slave, and vTakeReplies reads the
      // slave's address.
      if (m_pSlave == nullptr) return false;
      vTakeReplies(pPort, replies);
      if (replies.size() >= szAwaited) break;
      // The condition stays false, so a pass lasts its full 100 ms and replies are looked at
      // between passes.
      bWaitServingEvents([] { return false; },
                         std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_PASS_MS));
      vShowProgress(i);
    }
    if (m_pSlave == nullptr) return false;
    // Picks up what arrived during the last pass, after the loop's final look at the port.
    vTakeReplies(pPort, replies);
  }
  return true;
}

void TSafeModeSettingsForm::vTakeReplies(TCommPort* pPort, std::vector<String>& replies) const {
  // Works through the port's queue from the front. Parsing uses a separate packet, so the one in
  // Prot stays as it was.
  while (pPort->u32GetPacketCount() > 0) {
    const String strText = pPort->GetPacket(0, true);
    // A late answer of another slave on the slot is not this slave's reply.
    TVexonProtocolDataPacket sender;
    sender.vParsePacketText(strText);
    if (sender.u32GetMasterAddress() == m_pSlave->u32GetAddress()) replies.push_back(strText);
  }
}

// ---- The reply -------------------------------------------------------------------

bool TSafeModeSettingsForm::bAcceptSafeModeReply(TVexonProtocolDataPacket& reply) const {
  // Beyond 23:59 the time would read back as another one.
  if (reply.ModeValue.mode > SAFE_MODE_DEFINED_PORTS || reply.ModeValue.value > LAST_MINUTE_OF_DAY) return false;
  // The packet layer reads port 0 as a 7-character base; a counter or Lumo
  // base sends 18 or 9: the values are split again by this slave's base.
  const String strRaw = reply.strGetRawText();
  // Keeps the length in the next line from wrapping: the sizes are unsigned, so 20 - 4 - 17 would
  // become a huge number.
  if (strRaw.size() < CFS_VALUES_AT + CRC_LENGTH) return false;
  const String strValues = strRaw.substr(CFS_VALUES_AT, strRaw.size() - CRC_LENGTH - CFS_VALUES_AT);
  // Has to come before the length check, because the expected length depends on the type of port
  // 0.
  reply.vSetPortType(0, Ext0->u8GetDeviceType());
  if (strValues.size() != reply.u32GetPortValuesLength() || !NorvaBase::bIsHexString(strValues)) return false;
  // The texts from the first split, made with the 7-character base, are emptied before the values
  // are split anew.
  for (std::uint32_t n = 0; n < TVexonProtocolDataPacket::PORT_COUNT; ++n) reply.vSetPortValueText(n, "");
  reply.vParsePortValues(strValues);
  return true;
}

// Takes an accepted reply into the window. The extensions go to the slave window at once, while
// mode, time and states reach it when this window closes.
void TSafeModeSettingsForm::vApplySafeModeReply(TVexonProtocolDataPacket& reply) {
  const String strExtensions = reply.strGetPortTypeChars();
  // The extensions are brought up to date first, since vUpdateFrames later asks the slave which
  // extensions are present and of what type.
  if (strExtensions != m_pSlave->strGetExtensions()) m_pSlave->vSetExtensions(strExtensions);
  m_u8SafeMode = reply.ModeValue.mode;
  SafeModeSelect->SetItemIndex(m_u8SafeMode);
  // A time of 0 minutes is raised to 60 seconds, 00:01:00; 485 minutes become 29100 seconds,
  // 08:05:00.
  m_SafeModeTime.vSetFromSeconds(std::max<std::uint32_t>(reply.ModeValue.value * 60, 60));
  Ext0->vDecodeOutputData(reply.strGetPortValueText(0));
  for (std::uint32_t n = 1; n <= 3; ++n) {
    const std::uint8_t u8Code = reply.u8GetPortType(n);
    if (u8Code == 0) continue;
    // The extension's type first: setting it clears the frame's states.
    // Codes 2 and 3 are the device types of the extension modules.
    TSlaveFrame* pFrame = pGetFrame(n);
    if (pFrame->u8GetDeviceType() != u8Code) pFrame->vSetDeviceType(u8Code);
    pFrame->vDecodeOutputData(reply.strGetPortValueText(n));
  }
}
