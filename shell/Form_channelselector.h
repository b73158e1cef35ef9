// TChannelSelector: the radio modem's channel selector window, one global
// instance created at start-up.
#pragma once

#include "platform/Forms.h"

// GUI thread.
class TChannelSelector : public TForm {
 public:
  explicit TChannelSelector(TComponent* AOwner);
};

extern TChannelSelector* ChannelSelector;
