#include "automation/Form_sendemail.h"

TSendEMailForm* SendEMailForm = nullptr;

TSendEMailForm::TSendEMailForm(TComponent* owner) : TForm(owner) { SetCaption("Send E-Mail Message"); }
