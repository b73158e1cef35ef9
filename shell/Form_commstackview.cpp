#include "shell/Form_commstackview.h"

TCommStackView* CommStackView = nullptr;

TCommStackView::TCommStackView(TComponent* owner) : TForm(owner) {
  SetCaption("Communications Stack View");
}
