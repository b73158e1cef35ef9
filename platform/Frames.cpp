#include "platform/Frames.h"

TFrame::TFrame(TComponent* AOwner) : TWinControl(AOwner) {}
