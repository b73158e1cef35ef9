#include "slaves/Frame_port.h"

#include "foundation/NorvaBase.h"
#include "foundation/Txmllines.h"
#include "platform/Accessibility.h"
#include "platform/Dialogs.h"

namespace {

constexpr int kLabelFontHeight = 11;

// The longest prefix of the text not wider than the room. Widths grow with
// the prefix, so a binary search finds it; a long label costs a few
// measurements, not one per character.
std::size_t szFittingLength(TCanvas* pCanvas, const String& strText, int iRoom) {
  std::size_t szFits = 0;
  std::size_t szTooLong = strText.size() + 1;
  while (szTooLong - szFits > 1) {
    const std::size_t szMiddle = szFits + (szTooLong - szFits) / 2;
    if (pCanvas->TextWidth(strText.substr(0, szMiddle)) <= iRoom) {
      szFits = szMiddle;
    } else {
      szTooLong = szMiddle;
    }
  }
  return szFits;
}

}  // namespace

TPortFrame::TPortFrame(TComponent* AOwner, TVexonPort* pPort) : TFrame(AOwner), m_pPort(pPort) {
  SetBounds(0, 0, 209, 47);
  Label = pAddControl<TLabel>("Label", this, 2, 2, 121, kLabelFontHeight + 2);
  Label->SetAutoSize(false);
  Label->Font.SetHeight(-kLabelFontHeight);
  Label->Font.SetStyle({fsBold});
  Label->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    LabelClicked(Sender, Button, Shift, X, Y);
  };

  vListen(&TVexonPort::OnLabelChanged, [this](TVexonPort*) { vUpdateLabel(); });
  vListen(&TVexonPort::OnUnitSet, [this](TVexonPort*) { vUpdateLabel(); });
  vListen(&TVexonPort::OnEnabledSet, [this](TVexonPort* pChanged) { SetVisible(pChanged->bGetEnabled()); });
  SetVisible(pPort->bGetEnabled());
  vUpdateLabel();
}

TPortFrame::~TPortFrame() {
  while (!m_EarlierListeners.empty()) {
    auto& [pEvent, earlier] = m_EarlierListeners.back();
    m_pPort->*pEvent = std::move(earlier);
    m_EarlierListeners.pop_back();
  }
}

void TPortFrame::vListen(TVexonPortEvent TVexonPort::*pEvent, TVexonPortEvent handler) {
  TVexonPortEvent earlier = m_pPort->*pEvent;
  // A call that frees the panel half-way (a handler of its own, or of a
  // later listener) runs on: the panel's handlers then skip, the earlier
  // listeners still hear it.
  m_pPort->*pEvent = [handler = std::move(handler), earlier,
                      alive = std::weak_ptr<bool>(m_pAlive)](TVexonPort* pPort) {
    if (!alive.expired()) handler(pPort);
    if (earlier) earlier(pPort);
  };
  m_EarlierListeners.emplace_back(pEvent, std::move(earlier));
}

void TPortFrame::vPlaceLabel(int iLeft, int iTop, int iWidth) {
  Label->SetBounds(iLeft, iTop, iWidth, Label->Height());
  vUpdateLabel();
}

void TPortFrame::vUpdateLabel() {
  const TVexonPort* pPort = m_pPort;
  if (pPort->strGetLabel() == m_strFittedLabel && pPort->strGetUnit() == m_strFittedUnit &&
      pPort->strExtName == m_strFittedModule && Label->Width() == m_iFittedWidth) {
    return;
  }
  m_strFittedLabel = pPort->strGetLabel();
  m_strFittedUnit = pPort->strGetUnit();
  m_strFittedModule = pPort->strExtName;
  m_iFittedWidth = Label->Width();
  const String strUnit = " [" + pPort->strGetUnit() + "]";
  String strText = pPort->strGetLabel();
  // The unit's room is kept for every kind, also where it is not shown.
  TCanvas* pCanvas = Label->Canvas();
  const int iRoom = Label->Width() - pCanvas->TextWidth(strUnit);
  // Most labels fit whole: one measurement settles it.
  const std::size_t szFits =
      pCanvas->TextWidth(strText) <= iRoom ? strText.size() : szFittingLength(pCanvas, strText, iRoom);
  if (szFits < strText.size()) {
    strText.resize(szFits);
    // Too little room for even two characters still shows that it was cut.
    strText = strText.size() < 2 ? ".." : strText.substr(0, strText.size() - 2) + "..";
  }
  if (bShowsUnit()) strText += strUnit;
  Label->SetCaption(strText);
  vSetAccessibleText(Label, strGetHeardName(), String());
  vHeardNameChanged();
}

bool TPortFrame::bShowsUnit() const {
  return m_pPort->u8Kind == TVexonPort::KIND_ANALOG || m_pPort->u8Kind == TVexonPort::KIND_COUNTER;
}

String TPortFrame::strGetHeardName() const {
  String strName = m_pPort->strGetLabel();
  if (bShowsUnit()) strName += " [" + m_pPort->strGetUnit() + "]";
  if (!m_pPort->strExtName.empty()) strName += " (" + m_pPort->strExtName + ")";
  return strName;
}

void TPortFrame::LabelClicked(TObject*, TMouseButton Button, TShiftState, int, int) {
  if (Button != mbLeft || m_pPort->bGetReadOnly()) return;
  String strLabel = m_pPort->strGetLabel();
  if (!InputQuery("Change label", "Insert new label", strLabel)) return;
  // The tree files would store a changed text (or none): refused like a blank.
  if (strLabel.empty() || strLabel == " " ||
      strWritableXMLText(strLabel, xtrValue) != strLabel) {
    NorvaBase::vShowErrorMessage(
        "Port name length must be atleast 1 character which cannot be white space!");
    return;
  }
  m_pPort->vSetLabel(strLabel);
}
