#include "automation/Form_VexonRouteList.h"

TRouteListEditor* RouteListEditor = nullptr;

TRouteListEditor::TRouteListEditor(TComponent* owner) : TForm(owner) { SetCaption("Route List Editor"); }
