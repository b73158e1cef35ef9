#include "shell/Form_commportdatalog.h"

TCommPortDataLogForm* CommPortDataLogForm = nullptr;

TCommPortDataLogForm::TCommPortDataLogForm(TComponent* owner) : TForm(owner) {
  SetCaption("CommPort Data Log");
}
