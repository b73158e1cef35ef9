/*
 * Gives list grids and legends one common look through free functions that keep no state. A grid
 * is set up once by vSetUpListGrid, and its owner then paints cell by cell with vPaintListCell,
 * calling vSetHeaderCellLook beforehand for the header row.
 */
#include "components/Listgrid.h"

#include "platform/Accessibility.h"
#include "platform/StdCtrls.h"

TLed* pNewLegendLed(TComponent* pOwner, TToolBar* pBar, const String& strCaption, TColor tdColor,
                    _LedShape shape) {
  auto* pLed = new TLed(pOwner);
  pLed->SetParent(pBar);
  pLed->SetBounds(0, 0, 16, 16);
  pLed->vSetLedShape(shape);
  // The lamp stays unlit, so its off colour is the one that shows.
  pLed->vSetOFFColor(tdColor);
  pLed->vSetLedState(false);
  auto* pLabel = new TLabel(pOwner);
  pLabel->SetParent(pBar);
  pLabel->SetCaption(strCaption);
  // The label follows the lamp: the lamp goes by it, not by the one before.
  vSetAccessibleName(pLed, Trim(strCaption));
  return pLed;
}

void vSetUpListGrid(TDrawGrid* pGrid, TWinControl* pParent) {
  pGrid->SetParent(pParent);
  pGrid->SetAlign(alClient);
  pGrid->SetFixedCols(0);
  pGrid->SetFixedRows(0);
  // Its owner paints the header in row 0.
  pGrid->SetHeaderRows(1);
  pGrid->SetDefaultRowHeight(18);
  pGrid->SetOptions(TGridOptions{goVertLine, goHorzLine});
}

// At 6 pixels a character and a 60-pixel cell, both limits are 36: six characters stay whole,
// while eight are cut to six plus "...", 54 pixels wide. A cell too narrow for any character gets
// "..." alone.
String strFitCellText(const String& strText, int iCellWidth, const std::function<int(const String&)>& textWidth) {
  if (textWidth(strText) <= iCellWidth - textWidth("XXXX")) return strText;
  const int iRoom = iCellWidth - textWidth("....");
  String strCut = strText;
  while (!strCut.empty() && textWidth(strCut) > iRoom) strCut.pop_back();
  return strCut + "...";
}

void vSetHeaderCellLook(TCanvas* pCanvas) {
  pCanvas->Font.SetStyle(TFontStyles{fsBold});
  pCanvas->Brush.SetColor(clBtnFace);
  pCanvas->Pen.SetColor(clBtnFace);
}

void vPaintListCell(TCanvas* pCanvas, const TRect& rect, const String& strText) {
  pCanvas->Rectangle(rect);
  const auto textWidth = [pCanvas](const String& strPart) { return pCanvas->TextWidth(strPart); };
  // The height of a fixed word is used, so cells of equal height share one text line whatever they
  // contain, even when empty.
  const int iTop = rect.top + (rect.bottom - rect.top - pCanvas->TextHeight("Test")) / 2;
  pCanvas->TextOut(rect.left + 3, iTop, strFitCellText(strText, rect.right - rect.left, textWidth));
}
