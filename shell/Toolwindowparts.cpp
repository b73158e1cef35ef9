#include "shell/Toolwindowparts.h"

#include "platform/StdCtrls.h"

TLed* pNewLegendLed(TComponent* pOwner, TToolBar* pBar, const String& strCaption, TColor tdColor,
                    _LedShape shape) {
  auto* pLed = new TLed(pOwner);
  pLed->SetParent(pBar);
  pLed->SetBounds(0, 0, 16, 16);
  pLed->vSetLedShape(shape);
  pLed->vSetOFFColor(tdColor);
  pLed->vSetLedState(false);
  auto* pLabel = new TLabel(pOwner);
  pLabel->SetParent(pBar);
  pLabel->SetCaption(strCaption);
  return pLed;
}

void vSetUpListGrid(TDrawGrid* pGrid, TWinControl* pParent) {
  pGrid->SetParent(pParent);
  pGrid->SetAlign(alClient);
  pGrid->SetFixedCols(0);
  pGrid->SetFixedRows(0);
  pGrid->SetDefaultRowHeight(18);
  pGrid->SetOptions(TGridOptions{goVertLine, goHorzLine});
}

void vSetUpMapPanel(TDrawPanel* pMap) {
  pMap->SetAlign(alClient);
  pMap->vSetBackPlaneWidth(2000);
  pMap->vSetBackPlaneHeight(2000);
  pMap->vSetColor_Background(clWhite);
  pMap->vSetColor_HiLite(clBlue);
  pMap->vSetColor_Link(clGreen);
  pMap->vSetColor_Path(clRed);
  pMap->vSetColor_IconLabelBg(clYellow);
  pMap->vSetColor_LinkLabelBg(clYellow);
  pMap->vSetColor_LinkLabel(clRed);
}
