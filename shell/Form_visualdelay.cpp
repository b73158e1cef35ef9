#include "shell/Form_visualdelay.h"

TVisualDelay* VisualDelay = nullptr;

TVisualDelay::TVisualDelay(TComponent* owner) : TForm(owner) {
}
