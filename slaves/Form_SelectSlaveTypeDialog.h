// TSelectSlaveTypeDialogForm: the one dialog in which the operator chooses
// the device model of a new slave's base unit, created at start-up.
#pragma once

#include <cstdint>

#include "platform/Forms.h"

class TButton;

// GUI thread only. The choice stays from one run to the next; the result
// is true only after OK. A fixed-size window.
class TSelectSlaveTypeDialogForm : public TForm {
 public:
  explicit TSelectSlaveTypeDialogForm(TComponent* AOwner);

  TButton* Vexon100Button;
  TButton* Dravik100Button;
  TButton* Lumo100Button;
  TButton* Button4;  // OK
  TButton* Button5;  // Cancel

  // Runs the dialog modally: true when closed by OK. The chosen type is
  // then u8GetSelectedType's.
  bool bExecute();
  std::uint8_t u8GetSelectedType() const { return m_u8SelectedType; }
  // Stores the type; 1, 4 and 5 show their button's caption bold and the
  // others' normal, any other type leaves the captions as they are.
  void vSelectType(std::uint8_t u8Type);

  void Vexon100ButtonClick(TObject* Sender);
  void Dravik100ButtonClick(TObject* Sender);
  void Lumo100ButtonClick(TObject* Sender);
  void Button4Click(TObject* Sender);
  void Button5Click(TObject* Sender);

 private:
  std::uint8_t m_u8SelectedType = 0;
  bool m_bResult = false;
};

extern TSelectSlaveTypeDialogForm* SelectSlaveTypeDialogForm;
