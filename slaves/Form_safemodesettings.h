// TSafeModeSettingsForm: the one safe-mode settings window of the program,
// created at start-up. It reads the safe mode of one slave from the device
// (CFG, answered by CFS), lets the operator edit it, writes it (CFS), and
// keeps it in the slave window: the mode, the time and each module's
// safe output states.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/TimeOfDay.h"
#include "platform/Forms.h"

class TButton;
class TComboBox;
class TCommPort;
class THelpFileHandler;
class TLabel;
class TLed;
class TMDIChild;
class TPanel;
class TSelectTimeDialog;
class TSlaveFrame;
class TToolBar;
class TValueBar;
class TVexonProtocol;
class TVexonProtocolDataPacket;

// GUI thread only. The slave window and the help file handler are lent by
// the opener; set the slave window before showing. The window holds nothing
// between openings: FormShow loads from the slave, FormClose stores back
// (whether anything was sent or not).
// The exchanges talk to the slave on its COM slot's port directly and block
// the GUI thread (at most 50 passes of 100 ms, serving events meanwhile);
// the slot is paused for them, so its other slaves neither take nor lose
// the replies, and resumes on every path. The window cannot close during
// one.
// Bad input: a reply from another slave is passed over; a CFS reply whose
// mode, time or port values this slave cannot hold is an unexpected reply
// and changes nothing.
class TSafeModeSettingsForm : public TForm {
 public:
  explicit TSafeModeSettingsForm(TComponent* AOwner);

  TToolBar* ToolBar1;
  TValueBar* ValueBar;
  TLabel* Label1;
  TComboBox* SafeModeSelect;
  TLabel* Label2;
  TPanel* SafeModeTimePanel;
  TLed* HelpLed;
  TLabel* Ext0Label;
  TLabel* Ext1Label;
  TLabel* Ext2Label;
  TLabel* Ext3Label;
  TSlaveFrame* Ext0;
  TSlaveFrame* Ext1;
  TSlaveFrame* Ext2;
  TSlaveFrame* Ext3;
  TButton* SetButton;
  TButton* GetButton;
  TButton* CloseButton;
  TVexonProtocol* Prot;
  TSelectTimeDialog* SelectTimeDialog;

  // Null unbinds: the slave window is going, and an open window closes,
  // ending an exchange that waits.
  void vSetSlave(TMDIChild* pSlave);
  TMDIChild* pGetSlave() const { return m_pSlave; }
  void vSetHelpFileHandler(THelpFileHandler* pHandler) { m_pHelpFileHandler = pHandler; }

  // 0 "Normal" .. 4 "Defined Ports".
  std::uint8_t u8GetSafeMode() const { return m_u8SafeMode; }
  TTimeOfDay GetSafeModeTime() const { return m_SafeModeTime; }

  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormResize(TObject* Sender);
  void SafeModeSelectChange(TObject* Sender);
  void SafeModeTimePanelClick(TObject* Sender);
  void SetButtonClick(TObject* Sender);
  void GetButtonClick(TObject* Sender);
  void HelpLedClick(TObject* Sender);
  void vUpdateCaption();
  // Only Defined Ports enables the base frame and the present extensions.
  void vUpdateFrames();

  String strBuildSetPacket();
  String strBuildGetPacket();
  void vSendSetPacket(const String& strPacket);
  // True when a CFS reply this slave can hold arrived (left in Prot).
  bool bSendGetPacket(const String& strPacket);

 private:
  TSlaveFrame* pGetFrame(std::uint32_t u32Index) const;
  void vLoadModuleFrame(std::uint32_t u32Index);
  void vEnableButtons(bool bEnabled);
  void vShowProgress(std::int32_t i32Value);
  // Writes the request on the paused slot and collects this slave's
  // replies until u32Awaited came or the 50 passes ran out; false (after
  // the error box) when the port is not open.
  bool bExchange(const String& strPacket, const String& strProgressText, std::size_t szAwaited,
                 std::vector<String>& replies);
  void vTakeReplies(TCommPort* pPort, std::vector<String>& replies) const;
  // Splits the CFS reply's port values by this slave's base type and
  // checks mode, time and values; false for a reply it cannot hold.
  bool bAcceptSafeModeReply(TVexonProtocolDataPacket& reply) const;
  void vApplySafeModeReply(TVexonProtocolDataPacket& reply);

  TMDIChild* m_pSlave = nullptr;
  THelpFileHandler* m_pHelpFileHandler = nullptr;
  TTimeOfDay m_SafeModeTime;
  std::uint8_t m_u8SafeMode = 0;
  bool m_bExchanging = false;
};

extern TSafeModeSettingsForm* SafeModeSettingsForm;
