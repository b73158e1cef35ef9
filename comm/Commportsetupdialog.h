// The port setup dialog: lets the operator choose the port, baud rate, data
// bits, stop bits, parity and flow control of a serial port component.
#pragma once

#include "comm/Commporttypes.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

// The line settings a dialog run works on; a fresh record holds the
// component's defaults.
struct TCommPortSetupRecord {
  TdParityBits ParityBits = pbNoParity;
  TdStopBits StopBits = sbOne;
  TdBaudRate BaudRate = br9600;
  TdFlowControl FlowControl = fcNone;
  TdByteSize ByteSize = bs8;
  TdComPort ComPort = cpCOM01;
};

// The window: six lists in group boxes, Ok and Cancel; fixed in size, on top
// of other windows and centred on the main window. Only the lists whose
// items are allowed are enabled. GUI thread only; made and released by
// TCommPortSetupDialog::Execute.
class TCommPortSetupDialogForm : public TForm {
 public:
  TCommPortSetupDialogForm(TComponent* AOwner, TCommPortSetupRecord& record, TdSetupDialogItems items,
                           TdBaudRates validRates, TdComPorts availablePorts);

  TComboBox* PortList;
  TComboBox* BaudRateList;
  TComboBox* ByteSizeList;
  TComboBox* StopBitsList;
  TComboBox* ParityBitsList;
  TComboBox* FlowControlList;
  TButton* OkButton;
  TButton* CancelButton;

  void FormShow(TObject* Sender);
  // Writes the shown choices back into the record. A list without a
  // selection (no port available) keeps the record's value.
  void OkButtonClick(TObject* Sender);
  void CancelButtonClick(TObject* Sender);

 private:
  TComboBox* pAddList(const String& strCaption, int iLeft, int iTop);

  TCommPortSetupRecord& m_Record;
  TdSetupDialogItems m_Items;
  TdBaudRates m_ValidRates;
  TdComPorts m_AvailablePorts;
};

// The dialog component that a serial port component runs. Owned by its owner
// (the COM-port layer shares one among its slots); GUI thread only.
class TCommPortSetupDialog : public TComponent {
 public:
  explicit TCommPortSetupDialog(TComponent* AOwner);

  // Shows the window modally with the record; true after Ok, with the
  // record updated; false after Cancel, the record untouched.
  bool Execute(TCommPortSetupRecord& record, TdSetupDialogItems items, TdBaudRates validRates,
               TdComPorts availablePorts);
  // The window while Execute shows it, else null (for driving it in tests).
  TCommPortSetupDialogForm* pGetActiveForm() const { return m_pActiveForm; }

 private:
  TCommPortSetupDialogForm* m_pActiveForm = nullptr;
};
