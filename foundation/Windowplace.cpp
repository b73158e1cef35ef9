/*
 * Turns the place stored in a node into bounds held to the screen and applies them to a form, with
 * the form's current bounds as defaults.
 */
#include "foundation/Windowplace.h"

#include "platform/Screen.h"

TRect rcReadHeldBounds(const TXMLNode* pNode, const TRect& rcDefault) {
  return ScreenHeldBounds(pNode->i32GetAttributeInt("LEFT", rcDefault.left),
                          pNode->i32GetAttributeInt("TOP", rcDefault.top),
                          pNode->i32GetAttributeInt("WIDTH", rcDefault.Width()),
                          pNode->i32GetAttributeInt("HEIGHT", rcDefault.Height()));
}

void vRestoreWindowPlace(TForm& form, const TXMLNode* pNode, bool bVisible) {
  // TRect takes edges, so a form at left 100 with width 300 passes 400 as its right edge.
  const TRect bounds =
      rcReadHeldBounds(pNode, TRect(form.Left(), form.Top(), form.Left() + form.Width(), form.Top() + form.Height()));
  const bool bStoresPlace = pNode->bHasAttribute("LEFT") || pNode->bHasAttribute("TOP");
  if (bStoresPlace) form.SetVisible(bVisible);
  form.SetBounds(bounds.left, bounds.top, bounds.Width(), bounds.Height());
  if (!bStoresPlace) form.SetVisible(bVisible);
}
