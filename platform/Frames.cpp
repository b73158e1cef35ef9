/*
 * Sets up a frame's widget so that accessibility treats it as a grouping.
 */
#include "platform/Frames.h"

#include "platform/AccessibilityInternal.h"
#include "platform/QtHost.h"

TFrame::TFrame(TComponent* AOwner) : TWinControl(AOwner) { vSetAccessibleGrouping(pWidgetOf<QWidget>(this)); }
