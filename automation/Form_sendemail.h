// TSendEMailForm: sends the e-mail of e-mail actions over SMTP and shows
// each sending as lines in its console.
#pragma once

#include <cstdint>

#include "automation/Smtpmail.h"
#include "platform/Bars.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TXMLFile;

// GUI thread only. The settings tree is the main window's, lent for the
// form's life. A sending runs the SMTP exchange on a worker thread (at most
// the SMTP time-outs) while vSendMail waits in a nested loop that serves
// events, as a program run does; it never opens a box: a failure is told by
// the console only. Settings that are missing or no number read as "" and 0.
class TSendEMailForm : public TForm {
 public:
  explicit TSendEMailForm(TComponent* owner);

  static constexpr const char* START_LINE = "-- Start Session --------------------";
  static constexpr const char* END_LINE = "-- End Session --------------------";

  TToolBar* ToolBar1;
  TToolButton* CloseButton;
  TToolButton* ClearButton;
  TMemo* Console;

  void vSetSettingsNode(TXMLFile* pSettings) { m_pSettings = pSettings; }
  // Reads the EMAIL and LAYOUT keys of the settings tree (sections are not
  // created); hides the window when the console is not to be shown.
  void vLoadSettings();
  // Sends one message to the comma-separated receivers, writing the
  // session's lines to the console: the start line, "Sending mail...",
  // "Mail sent OK!" or "Error During send!" and the cause, the end line.
  // Takes its texts by value and the worker copies of them and of the
  // settings: the wait lets other code change or free the originals.
  void vSendMail(String strSubject, String strBody, String strReceiver);

  String strGetServerAddress() const { return m_Smtp.strServerAddress; }
  String strGetUserId() const { return m_strUserId; }
  String strGetSenderAddress() const { return m_Smtp.strSenderAddress; }
  std::uint8_t u8GetShowConsole() const { return m_u8ShowConsole; }
  std::uint8_t u8GetAutoHideConsole() const { return m_u8AutoHideConsole; }

  // ---- Event handlers
  void CloseButtonClick(TObject* Sender);
  void ClearButtonClick(TObject* Sender);

 private:
  TXMLFile* m_pSettings = nullptr;
  // Server, sender and the time-outs (10 s to connect, 30 s in all).
  TSmtpSettings m_Smtp;
  // Read and kept; the server is used without authentication.
  String m_strUserId;
  std::uint8_t m_u8ShowConsole = 0;
  std::uint8_t m_u8AutoHideConsole = 0;
};

// The one instance, created at start-up.
extern TSendEMailForm* SendEMailForm;
