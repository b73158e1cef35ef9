// Delivers mouse input to a control as the window system would, for tests
// and tools that drive controls without a pointer device.
#pragma once

#include <cstdint>

#include "platform/Controls.h"
#include "platform/InputEvents.h"

enum TSimulatedMouse { smPress, smRelease, smDoubleClick, smMove };

// keys holds the modifier keys (ssShift, ssCtrl, ssAlt); the held buttons
// follow the presses and releases simulated so far. A double click is the
// second press of a double click, as the window system reports it. GUI
// thread only.
void vSimulateMouse(TControl* pControl, TSimulatedMouse kind, TMouseButton button, TShiftState keys,
                    int x, int y);

// A press and release of the button at (x, y) of the control, given, as the
// window system does, to the innermost widget there (a tab of a page control,
// a grid's cell area). GUI thread only.
void vSimulateClick(TControl* pControl, TMouseButton button, int x, int y);

// The window system's request for a context menu at (x, y) of the control,
// as a right click makes it, given to the innermost widget there.
void vSimulateContextMenu(TControl* pControl, int x, int y);

// A key pressed and released on the control: virtualKey (VK_*, a digit or
// upper-case letter, or 0 for a key without a code) typing character c (0
// for none), with the modifier keys in keys. GUI thread only.
void vSimulateKey(TControl* pControl, std::uint16_t virtualKey, char c, TShiftState keys = TShiftState());
// Each character of text typed as its key (CR as Enter, BS as Backspace).
void vSimulateTyping(TControl* pControl, const String& text);
// The control gains or loses the keyboard focus, as when the operator tabs
// into or out of it.
void vSimulateFocus(TControl* pControl, bool gained);
