#include "shell/Form_mapview.h"

TMapViewForm* MapViewForm = nullptr;

TMapViewForm::TMapViewForm(TComponent* owner) : TForm(owner) {
  SetCaption("Map View");
}
