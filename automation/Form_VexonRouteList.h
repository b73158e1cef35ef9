// TRouteListEditor: the window that edits the routes between slave ports.
#pragma once

#include "platform/Forms.h"

// GUI thread.
class TRouteListEditor : public TForm {
 public:
  explicit TRouteListEditor(TComponent* owner);
};

// The one instance, created at start-up.
extern TRouteListEditor* RouteListEditor;
