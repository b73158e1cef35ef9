// A window's place in a workspace node, under the keys the windows save it
// with: LEFT, TOP, WIDTH and HEIGHT.
#pragma once

#include "foundation/Txmlnode.h"
#include "platform/Forms.h"

// The bounds the node stores, each key left out (or no integer) taking
// rcDefault's, held to the screen's work area (ScreenHeldBounds), so that a
// damaged or foreign file puts no window out of reach. GUI thread.
TRect rcReadHeldBounds(const TXMLNode* pNode, const TRect& rcDefault);

// Restores a tool window from its node: shows or hides it as bVisible says
// and gives it the node's bounds (rcReadHeldBounds over its own). Showing
// places a window that has a Position (centred), which would undo a stored
// place: a node that stores the place (LEFT or TOP) is therefore shown first
// and placed after, and one that stores the size alone is sized first, so
// that the window shows centred at its stored size. GUI thread.
void vRestoreWindowPlace(TForm& form, const TXMLNode* pNode, bool bVisible);
