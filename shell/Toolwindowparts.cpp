/*
 * Gives a map panel the shared look: it fills its parent and gets a fixed drawing area and fixed
 * colours.
 */
#include "shell/Toolwindowparts.h"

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
