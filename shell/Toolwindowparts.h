// Pieces the shell's tool windows share, so their maps look alike.
#pragma once

#include "components/Drawpanel.h"

// A map filling its parent: a 2000 x 2000 back plane on white, blue
// highlight, green links, red paths and link labels on yellow.
void vSetUpMapPanel(TDrawPanel* pMap);
