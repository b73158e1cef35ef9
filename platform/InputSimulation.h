// Delivers mouse input to a control as the window system would, for tests
// and tools that drive controls without a pointer device.
#pragma once

#include "platform/Controls.h"
#include "platform/InputEvents.h"

enum TSimulatedMouse { smPress, smRelease, smDoubleClick, smMove };

// keys holds the modifier keys (ssShift, ssCtrl, ssAlt); the held buttons
// follow the presses and releases simulated so far. A double click is the
// second press of a double click, as the window system reports it. GUI
// thread only.
void vSimulateMouse(TControl* pControl, TSimulatedMouse kind, TMouseButton button, TShiftState keys,
                    int x, int y);
