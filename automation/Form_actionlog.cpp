#include "automation/Form_actionlog.h"

TActionLogForm* ActionLogForm = nullptr;

TActionLogForm::TActionLogForm(TComponent* owner) : TForm(owner) { SetCaption("Action Log"); }
