// The closures through which a slave window reaches the windows above it
// (the main window, the data tracker, the action log). slaves/ may not see
// shell/ or automation/, so they hand the window these instead; an unset
// closure is skipped.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/SysUtils.h"

class TMDIChild;
class TVexonPort;

// Kinds of a data tracker line.
enum : std::uint8_t { DATA_TRACKER_RX = 0, DATA_TRACKER_TX = 1, DATA_TRACKER_ERR = 2 };

// Writes one line to the data tracker.
using TDataTrackerLineEvent = std::function<void(const String& strText, std::uint8_t u8Kind)>;
// The window is closing (the main window unregisters it), or it changed
// (a module refreshed, its name or its extensions changed).
using TSlaveWindowEvent = std::function<void(TMDIChild* pWindow)>;
// A value was stored into one of the window's input ports.
using TSlavePortEvent = std::function<void(TMDIChild* pWindow, TVexonPort* pPort)>;
