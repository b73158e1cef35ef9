#include "slaves/Form_SelectSlaveTypeDialog.h"

TSelectSlaveTypeDialogForm* SelectSlaveTypeDialogForm = nullptr;

TSelectSlaveTypeDialogForm::TSelectSlaveTypeDialogForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Choose Slave Type");
}
