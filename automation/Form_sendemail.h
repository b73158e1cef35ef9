// TSendEMailForm: sends the e-mail of e-mail actions over SMTP and shows
// each sending as lines in its console.
#pragma once

#include <cstdint>

#include "automation/Smtpmail.h"
#include "platform/Bars.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/Thread.h"

class TXMLFile;

// GUI thread only. The settings tree is the main window's, lent for the
// form's life. vSendMail never waits: the sendings run one after the other,
// in the order asked, on the form's worker thread (each at most the SMTP
// time-outs), and their console lines come back by hand-over. It never
// opens a box: a failure is told by the console only. A sending that the
// program's end stops or leaves undone is named in the action log. Settings
// that are missing or no number read as "" and 0.
class TSendEMailForm : public TForm {
 public:
  explicit TSendEMailForm(TComponent* owner);
  ~TSendEMailForm() override;

  static constexpr const char* START_LINE = "-- Start Session --------------------";
  static constexpr const char* END_LINE = "-- End Session --------------------";
  // The cause told for a sending that the program's end stopped.
  static constexpr const char* STOPPED_CAUSE = "Stopped: the program is closing.";

  TToolBar* ToolBar1;
  TToolButton* CloseButton;
  TToolButton* ClearButton;
  TMemo* Console;

  void vSetSettingsNode(TXMLFile* pSettings) { m_pSettings = pSettings; }
  // Reads the EMAIL and LAYOUT keys of the settings tree (sections are not
  // created); hides the window when the console is not to be shown.
  void vLoadSettings();
  // Queues one message to the comma-separated receivers, with the settings
  // of now, and returns. Its session writes its lines to the console as it
  // goes: the start line, "Sending mail...", "Mail sent OK!" or "Error
  // During send!" and the cause, the end line.
  void vSendMail(String strSubject, String strBody, String strReceiver);
  // No sending queued or running.
  bool bIsIdle() const { return m_Sendings.bIsIdle(); }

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

  void vBeginSession();
  // The cause is "" for a mail sent.
  void vEndSession(const String& strCause);
  // Last: stopped before the console goes.
  TWorkQueue m_Sendings;
};

// The one instance, created at start-up.
extern TSendEMailForm* SendEMailForm;
