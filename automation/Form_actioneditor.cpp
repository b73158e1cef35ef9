#include "automation/Form_actioneditor.h"

TActionEditorForm* ActionEditorForm = nullptr;

TActionEditorForm::TActionEditorForm(TComponent* owner) : TForm(owner) { SetCaption("Action Editor"); }
