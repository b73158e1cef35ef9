/*
 * Sends mails one by one on a worker thread and shows the course of each in a console window.
 * vSendMail packs copies of the settings and texts into a queued work; there strSendSmtpMail runs
 * between two hand-overs to the GUI thread, vBeginSession and vEndSession, which write the
 * session's lines. Along this path an empty cause stands for success. vLoadSettings must have run
 * for a mail to go out with the configured server and sender.
 */
#include "automation/Form_sendemail.h"

#include <exception>

#include "automation/Form_actionlog.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"

TSendEMailForm* SendEMailForm = nullptr;

TSendEMailForm::TSendEMailForm(TComponent* owner) : TForm(owner) {
  SetCaption("Send E-Mail Message");
  SetFormStyle(fsStayOnTop);
  SetBorderStyle(bsSingle);
  SetBorderIcons({});
  SetPosition(poMainFormCenter);
  SetClientWidth(480);
  SetClientHeight(300);

  ToolBar1 = new TToolBar(this);
  ToolBar1->SetParent(this);
  ToolBar1->SetShowCaptions(true);
  ToolBar1->SetButtonWidth(90);
  CloseButton = new TToolButton(this);
  CloseButton->SetParent(ToolBar1);
  CloseButton->SetCaption("Close");
  CloseButton->OnClick = [this](TObject* sender) { CloseButtonClick(sender); };
  ClearButton = new TToolButton(this);
  ClearButton->SetParent(ToolBar1);
  ClearButton->SetCaption("Clear Console");
  ClearButton->OnClick = [this](TObject* sender) { ClearButtonClick(sender); };

  Console = new TMemo(this);
  Console->SetParent(this);
  Console->SetAlign(alClient);
  Console->SetReadOnly(true);
  Console->SetScrollBars(ssVertical);

  // Covers the mails still waiting when the queue is stopped; one cut off while being sent is
  // named by vSendMail's own work instead.
  m_Sendings.OnDropped = [](const String& strWhat) { vNoteNotDone("Not sent: " + strWhat); };
}

TSendEMailForm::~TSendEMailForm() {
  // The sessions' hand-overs reach the console: they end first.
  m_Sendings.vStopWork();
}

void TSendEMailForm::vLoadSettings() {
  if (m_pSettings == nullptr) return;
  const TXMLNode* pEmail = m_pSettings->GetNode("EMAIL", false);
  const auto strEmail = [pEmail](const char* pKey) {
    return pEmail != nullptr ? pEmail->strGetAttributeValue(pKey, "") : String();
  };
  m_Smtp.strServerAddress = strEmail("SMTP_SERVER_ADDR");
  m_strUserId = strEmail("USER_ID");
  m_Smtp.strSenderAddress = strEmail("SENDER_ADDRESS");

  // A missing or mistyped flag reads as 0 rather than raising out of the
  // settings apply, which would leave the parts after it unset.
  const TXMLNode* pLayout = m_pSettings->GetNode("LAYOUT", false);
  const auto u8Flag = [pLayout](const char* pKey) -> std::uint8_t {
    if (pLayout == nullptr) return 0;
    return StrToIntDef(pLayout->strGetAttributeValue(pKey, ""), 0) != 0 ? 1 : 0;
  };
  m_u8ShowConsole = u8Flag("SHOW_EMAIL_CONSOLE");
  m_u8AutoHideConsole = u8Flag("AUTO_HIDE_EMAIL_CONSOLE");
  // Only hides: with the flag set, the window stays as it is until vBeginSession shows it.
  if (m_u8ShowConsole == 0) Hide();
}

void TSendEMailForm::vSendMail(String strSubject, String strBody, String strReceiver) {
  // Built first, while subject and receiver still hold their texts: the captures below move them
  // away.
  const String strWhat = "e-mail '" + strSubject + "' to " + strReceiver;
  // The copy of m_Smtp keeps the worker from reading it while vLoadSettings rewrites it; a mail
  // already queued keeps the older settings.
  m_Sendings.vQueueWork(strWhat, [this, strWhat, smtp = m_Smtp, strSubject = std::move(strSubject),
                                  strBody = std::move(strBody), strReceiver = std::move(strReceiver)] {
    TThread::Synchronize([this] { vBeginSession(); });
    String strCause;
    // An exception becomes a cause like any other, so vEndSession still runs and enables the Close
    // button again.
    try {
      strCause = strSendSmtpMail(smtp, strSubject, strBody, strReceiver);
    } catch (const std::exception& error) {
      strCause = error.what();
    }
    // A mail that got through while the program was closing has an empty cause and still counts as
    // sent; only a failed one is retold as stopped and noted in the action log.
    const bool bStopped = bOffGuiWorkStopping() && !strCause.empty();
    if (bStopped) strCause = STOPPED_CAUSE;
    TThread::Synchronize([this, strCause, strWhat, bStopped] {
      vEndSession(strCause);
      if (bStopped) vNoteNotDone("Not sent: " + strWhat);
    });
  });
}

void TSendEMailForm::vBeginSession() {
  Console->Lines()->Add(START_LINE);
  if (m_u8ShowConsole == 1) Show();
  // The session stays open until its end comes back.
  CloseButton->SetEnabled(false);
  Console->Lines()->Add("Sending mail...");
}

void TSendEMailForm::vEndSession(const String& strCause) {
  if (strCause.empty()) {
    Console->Lines()->Add("Mail sent OK!");
  } else {
    Console->Lines()->Add("Error During send!");
    Console->Lines()->Add(strCause);
  }
  if (m_u8AutoHideConsole == 1 && m_u8ShowConsole == 1) Hide();
  // Enabled also when auto-hidden: the window shows again from the menu,
  // and without border icons this button is its only way to close.
  CloseButton->SetEnabled(true);
  Console->Lines()->Add(String(END_LINE) + "\r\n\r\n");
}

void TSendEMailForm::CloseButtonClick(TObject*) { Close(); }

void TSendEMailForm::ClearButtonClick(TObject*) { Console->Lines()->Clear(); }
