// TPortFrame: the panel of one port of a slave module, and the base of the
// six panel kinds. A panel shows a port its module owns: it draws the port's
// state when made and then only from the port's events, so code that changes
// a port never redraws a panel.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "comm/Tvexonport.h"
#include "platform/Frames.h"
#include "platform/InputEvents.h"
#include "platform/StdCtrls.h"

// Ownership: the owner component frees the panel and its controls; the port
// is lent and must outlive the panel, which hands the port's events back as
// it found them when freed. GUI thread only. Every event passes the panel as
// Sender; an unset event is skipped.
class TPortFrame : public TFrame {
 public:
  TPortFrame(TComponent* AOwner, TVexonPort* pPort);
  ~TPortFrame() override;

  // The port's name, with its unit for analog and counter ports; a left
  // click renames the port (LabelClicked).
  TLabel* Label;

  TVexonPort* pGetPort() const { return m_pPort; }

  // Digital outputs: the LED was clicked (the panel itself changes nothing).
  TNotifyEvent OnOutputClicked;
  // Counter inputs: the clear button was pressed.
  TNotifyEvent OnClearValue;

  // Fits LABEL into the label's width, leaving room for " [UNIT]", and
  // tells a reader the whole name. A slave update from another PC sets every
  // port's label and unit again: unchanged, they keep the text already fitted.
  // The module calls it once it names itself.
  void vUpdateLabel();

  // Asks for a new label; refuses an empty text, a single blank and a text
  // that the tree files cannot hold unchanged. Read-only ports ignore it.
  void LabelClicked(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

 protected:
  // A child control of the panel (or of one of its controls), named for
  // look-ups by name.
  template <class TControlClass>
  TControlClass* pAddControl(const char* pszName, TWinControl* pParent, int iLeft, int iTop,
                             int iWidth, int iHeight) {
    auto* pControl = new TControlClass(this);
    pControl->Name = pszName;
    pControl->SetParent(pParent);
    pControl->SetBounds(iLeft, iTop, iWidth, iHeight);
    return pControl;
  }
  // Places the label and redraws its text for the new width.
  void vPlaceLabel(int iLeft, int iTop, int iWidth);
  // The port's name as a reader hears it, whole (the label may show it cut):
  // its label, its unit as shown, and its module when that is an extension,
  // whose ports are named as the base module's are.
  String strGetHeardName() const;
  // The label's heard name changed: a panel names its other controls by it.
  virtual void vHeardNameChanged() {}
  // Draws from one of the port's events, before whoever listened to it
  // already (the module), until the panel is freed.
  void vListen(TVexonPortEvent TVexonPort::*pEvent, TVexonPortEvent handler);

 private:

  // Analog and counter ports show their unit.
  bool bShowsUnit() const;

  TVexonPort* m_pPort;
  // Expires with the panel: its handlers in a call that outlives it skip.
  const std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
  // The port's events as they were before the panel listened, in order.
  std::vector<std::pair<TVexonPortEvent TVexonPort::*, TVexonPortEvent>> m_EarlierListeners;
  // What the label's text was last fitted from.
  String m_strFittedLabel;
  String m_strFittedUnit;
  String m_strFittedModule;
  int m_iFittedWidth = -1;
};
