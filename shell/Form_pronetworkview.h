// TProNetworkView: the view of the Vod Odavovi server and its connections.
#pragma once

#include "platform/Forms.h"

// GUI thread.
class TProNetworkView : public TForm {
 public:
  explicit TProNetworkView(TComponent* owner);
};

// The one instance, created at start-up.
extern TProNetworkView* ProNetworkView;
