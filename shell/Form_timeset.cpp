#include "shell/Form_timeset.h"

TTimeSet* TimeSet = nullptr;

TTimeSet::TTimeSet(TComponent* owner) : TForm(owner) {
  SetCaption("Set automatic update time");
}
