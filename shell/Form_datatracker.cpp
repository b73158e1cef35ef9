#include "shell/Form_datatracker.h"

TDataTracker* DataTracker = nullptr;

TDataTracker::TDataTracker(TComponent* owner) : TForm(owner) {
  SetCaption("DataTracker");
}
