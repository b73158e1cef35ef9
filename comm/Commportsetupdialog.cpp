/*
 * Lets the user edit serial line settings in a modal window and writes the choices straight into
 * the caller's record. Execute builds the form and blocks in ShowModal; the constructor creates
 * the lists and fills the four fixed ones, while FormShow fills the rate and port lists from the
 * allowed sets and selects the record's current values. Ok copies the selections back. The form
 * holds the record by reference, so the record must outlive it.
 */
#include "comm/Commportsetupdialog.h"

#include <cstdlib>

#include "comm/Commporttools.h"
#include "foundation/Definitions.h"

namespace {

constexpr int GROUP_WIDTH = 150;
constexpr int GROUP_HEIGHT = 52;

// The port of a list entry ("COM03"); -1 for a text that names no port.
int iGetListPort(const String& strName) {
  try {
    const std::int32_t i32Port = i32GetComPortIndex(strName);
    // The result is later cast to TdComPort, so the range check keeps out numbers that have no
    // enumerator.
    return i32Port >= cpCOM01 && i32Port <= cpCOM62 ? i32Port : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace

TCommPortSetupDialogForm::TCommPortSetupDialogForm(TComponent* AOwner, TCommPortSetupRecord& record,
                                                   TdSetupDialogItems items, TdBaudRates validRates,
                                                   TdComPorts availablePorts)
    : TForm(AOwner), m_Record(record), m_Items(items), m_ValidRates(validRates), m_AvailablePorts(availablePorts) {
  SetCaption("CommPort Setup Dialog");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetPosition(poMainFormCenter);
  SetBounds(0, 0, 2 * GROUP_WIDTH + 30, 3 * GROUP_HEIGHT + 70);
  PortList = pAddList("Port", 10, 10);
  BaudRateList = pAddList("Baud Rate", 20 + GROUP_WIDTH, 10);
  ByteSizeList = pAddList("Data Byte Size", 10, 10 + GROUP_HEIGHT);
  StopBitsList = pAddList("Stop Bits", 20 + GROUP_WIDTH, 10 + GROUP_HEIGHT);
  ParityBitsList = pAddList("Parity Bits", 10, 10 + 2 * GROUP_HEIGHT);
  FlowControlList = pAddList("Flow Control", 20 + GROUP_WIDTH, 10 + 2 * GROUP_HEIGHT);
  // An entry's position is its enumeration value: "4" at position 0 is bs4, and "1.5" at position
  // 1 is sbOnePointFive. FormShow and OkButtonClick rely on this for these four lists, so entries
  // must not be reordered or left out.
  for (const char* pszText : {"4", "5", "6", "7", "8"}) ByteSizeList->Items()->Add(pszText);
  for (const char* pszText : {"1", "1.5", "2"}) StopBitsList->Items()->Add(pszText);
  for (const char* pszText : {"None", "Odd", "Even", "Mark", "Space"}) ParityBitsList->Items()->Add(pszText);
  for (const char* pszText : {"None", "Hardware", "Software"}) FlowControlList->Items()->Add(pszText);

  OkButton = new TButton(this);
  OkButton->SetParent(this);
  OkButton->SetCaption("Ok");
  OkButton->ModalResult = mrOk;
  OkButton->SetBounds(GROUP_WIDTH - 70, 20 + 3 * GROUP_HEIGHT, 75, 25);
  OkButton->OnClick = [this](TObject* Sender) { OkButtonClick(Sender); };
  CancelButton = new TButton(this);
  CancelButton->SetParent(this);
  CancelButton->SetCaption("Cancel");
  CancelButton->ModalResult = mrCancel;
  CancelButton->SetBounds(GROUP_WIDTH + 15, 20 + 3 * GROUP_HEIGHT, 75, 25);
  CancelButton->OnClick = [this](TObject* Sender) { CancelButtonClick(Sender); };
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

TComboBox* TCommPortSetupDialogForm::pAddList(const String& strCaption, int iLeft, int iTop) {
  auto* pGroup = new TGroupBox(this);
  pGroup->SetParent(this);
  pGroup->SetCaption(strCaption);
  pGroup->SetBounds(iLeft, iTop, GROUP_WIDTH, GROUP_HEIGHT - 6);
  auto* pList = new TComboBox(this);
  pList->SetParent(pGroup);
  pList->SetStyle(csDropDownList);
  pList->SetBounds(8, 18, GROUP_WIDTH - 16, 22);
  // Stays disabled until FormShow enables the lists named in m_Items.
  pList->SetEnabled(false);
  return pList;
}

void TCommPortSetupDialogForm::FormShow(TObject*) {
  PortList->SetEnabled(m_Items.Contains(sdiCOMPORT));
  BaudRateList->SetEnabled(m_Items.Contains(sdiBAUDRATE));
  ByteSizeList->SetEnabled(m_Items.Contains(sdiBYTESIZE));
  StopBitsList->SetEnabled(m_Items.Contains(sdiSTOPBITS));
  ParityBitsList->SetEnabled(m_Items.Contains(sdiPARITYBITS));
  FlowControlList->SetEnabled(m_Items.Contains(sdiFLOWCONTROL));

  // Emptied first so that showing the form again does not double the entries.
  BaudRateList->Items()->Clear();
  for (int iRate = br1200; iRate <= br256000; ++iRate) {
    const auto tdRate = static_cast<TdBaudRate>(iRate);
    if (m_ValidRates.Contains(tdRate)) BaudRateList->Items()->Add(strGetBaudRateText(tdRate));
  }
  PortList->Items()->Clear();
  // Stops at 32 ports, not at cpCOM62, because the set has no place for higher ones.
  for (int iPort = cpCOM01; iPort < COM_PORT_SET_SIZE; ++iPort) {
    const auto tdPort = static_cast<TdComPort>(iPort);
    if (m_AvailablePorts.Contains(tdPort)) PortList->Items()->Add(strGetComPortListName(tdPort));
  }

  const int iPortIndex = PortList->Items()->IndexOf(strGetComPortListName(m_Record.ComPort));
  // A port that is not on offer falls back to the first entry.
  PortList->SetItemIndex(iPortIndex >= 0 ? iPortIndex : 0);
  // A rate outside m_ValidRates is not found; index -1 leaves nothing selected, and Ok then keeps
  // the record's rate.
  BaudRateList->SetItemIndex(BaudRateList->Items()->IndexOf(strGetBaudRateText(m_Record.BaudRate)));
  ParityBitsList->SetItemIndex(m_Record.ParityBits);
  StopBitsList->SetItemIndex(m_Record.StopBits);
  FlowControlList->SetItemIndex(m_Record.FlowControl);
  ByteSizeList->SetItemIndex(u8GetByteSizeValue(m_Record.ByteSize) - 4);
}

void TCommPortSetupDialogForm::OkButtonClick(TObject*) {
  // Read from the text, since the list skips unavailable ports and a position says nothing about
  // the port: with only COM03 and COM07 listed, position 1 is COM07.
  const int iPort = PortList->ItemIndex() >= 0 ? iGetListPort(PortList->Text()) : -1;
  if (iPort >= 0) m_Record.ComPort = static_cast<TdComPort>(iPort);
  if (BaudRateList->ItemIndex() >= 0) {
    // Rates can be skipped in the same way, so the text is parsed: "19200" becomes 19200 and then
    // br19200.
    m_Record.BaudRate = tdGetBaudRate(static_cast<std::uint32_t>(std::strtoul(BaudRateList->Text().c_str(), nullptr, 10)));
  }
  if (StopBitsList->ItemIndex() >= 0) m_Record.StopBits = tdGetStopBits(StopBitsList->ItemIndex());
  if (ParityBitsList->ItemIndex() >= 0) m_Record.ParityBits = tdGetParityBits(ParityBitsList->ItemIndex());
  if (FlowControlList->ItemIndex() >= 0) m_Record.FlowControl = tdGetFlowControl(FlowControlList->ItemIndex());
  if (ByteSizeList->ItemIndex() >= 0) {
    // Undoes the shift made in FormShow: position 3 becomes 7 bits, which gives bs7.
    m_Record.ByteSize = tdGetByteSize(static_cast<std::uint8_t>(ByteSizeList->ItemIndex() + 4));
  }
  SetModalResult(mrOk);
}

void TCommPortSetupDialogForm::CancelButtonClick(TObject*) {
  SetModalResult(mrCancel);
}

TCommPortSetupDialog::TCommPortSetupDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TCommPortSetupDialog::Execute(TCommPortSetupRecord& record, TdSetupDialogItems items, TdBaudRates validRates,
                                   TdComPorts availablePorts) {
  TCommPortSetupDialogForm form(nullptr, record, items, validRates, availablePorts);
  // Set before ShowModal, because that call does not return until the window closes.
  m_pActiveForm = &form;
  const bool bOk = form.ShowModal() == mrOk;
  m_pActiveForm = nullptr;
  return bOk;
}
