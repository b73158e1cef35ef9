#include "shell/Form_pronetworkview.h"

TProNetworkView* ProNetworkView = nullptr;

TProNetworkView::TProNetworkView(TComponent* owner) : TForm(owner) { SetCaption("Vod Odavovi View"); }
