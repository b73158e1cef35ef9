#include "shell/Form_settings.h"

TSettingsForm* SettingsForm = nullptr;

TSettingsForm::TSettingsForm(TComponent* owner) : TForm(owner) { SetCaption("Settings"); }
