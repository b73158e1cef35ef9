#include "shell/Form_channelselector.h"

TChannelSelector* ChannelSelector = nullptr;

TChannelSelector::TChannelSelector(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Channel Selector");
}
