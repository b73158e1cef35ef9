#include "automation/Form_actionlistview.h"

TActionListViewForm* ActionListViewForm = nullptr;

TActionListViewForm::TActionListViewForm(TComponent* owner) : TForm(owner) { SetCaption("Action List"); }
