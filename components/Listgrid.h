// The look the tool windows' list grids and legends share: a legend LED with
// its caption, a grid of plain rows, and cells that write their text fitted
// by the "..." rule. Everything made here is owned by pOwner (freed with
// it); GUI thread only.
#pragma once

#include <functional>

#include "components/Led.h"
#include "platform/Bars.h"
#include "platform/Grids.h"

// An unlit LED of tdColor followed by its caption, appended to pBar.
TLed* pNewLegendLed(TComponent* pOwner, TToolBar* pBar, const String& strCaption, TColor tdColor,
                    _LedShape shape = lsCircle);

// A list grid filling pParent: no fixed rows or columns, 18-pixel rows,
// lines between cells; row 0 is its header, which its owner paints.
void vSetUpListGrid(TDrawGrid* pGrid, TWinControl* pParent);

// A text wider than the cell less the width of "XXXX" loses characters from
// its end until it fits the cell less the width of "....", and gets "...".
String strFitCellText(const String& strText, int iCellWidth, const std::function<int(const String&)>& textWidth);

// Bold text on the button face, for a list grid's header row.
void vSetHeaderCellLook(TCanvas* pCanvas);

// Fills the cell with the canvas's brush and pen, then writes strText
// (fitted by strFitCellText) 3 pixels in, centred vertically.
void vPaintListCell(TCanvas* pCanvas, const TRect& rect, const String& strText);
