#include "slaves/Form_safemodesettings.h"

TSafeModeSettingsForm* SafeModeSettingsForm = nullptr;

TSafeModeSettingsForm::TSafeModeSettingsForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Safe Mode Settings");
}
