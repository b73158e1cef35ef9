/*
 * Shows chosen digital ports of the slaves as lamp icons on a map with an optional background
 * picture. A port on the map has an entry in m_MapPorts and an icon in MapView under the same id,
 * while m_Candidates runs parallel to the selector's items and offers the ports not yet placed.
 * The Updater timer carries port states, labels and the label colour to the icons, performs
 * requested deletions and redraws. Placement and options are saved to an XML node; loading looks
 * ports up by id, so the slave list must be set and filled first.
 */
#include "shell/Form_mapview.h"

#include "foundation/NorvaBase.h"
#include "foundation/Txmlnode.h"
#include "platform/Accessibility.h"
#include "foundation/Windowplace.h"
#include "shell/Toolwindowparts.h"
#include "slaves/TSlave.h"

TMapViewForm* MapViewForm = nullptr;

namespace {

constexpr const char* SELECT_PROMPT = "Select port...";

String strFlag(bool bFlag) { return bFlag ? "1" : "0"; }

TButton* pNewButton(TComponent* pOwner, TWinControl* pParent, const String& strCaption, int iWidth) {
  auto* pButton = new TButton(pOwner);
  pButton->SetParent(pParent);
  pButton->SetCaption(strCaption);
  pButton->SetWidth(iWidth);
  return pButton;
}

TCheckBox* pNewCheck(TComponent* pOwner, TWinControl* pParent, const String& strCaption, int iWidth, bool bChecked) {
  auto* pCheck = new TCheckBox(pOwner);
  pCheck->SetParent(pParent);
  pCheck->SetCaption(strCaption);
  pCheck->SetWidth(iWidth);
  pCheck->SetChecked(bChecked);
  return pCheck;
}

// A port picture: a round lamp in the colour, ringed in black.
void vAddLampImage(TImageList* pList, TColor tdColor) {
  TBitmap bitmap;
  bitmap.SetSize(pList->Width(), pList->Height());
  TCanvas* pCanvas = bitmap.Canvas();
  // The white fill covers the corners that the round lamp leaves free.
  pCanvas->Brush.SetColor(clWhite);
  pCanvas->FillRect(TRect(0, 0, pList->Width(), pList->Height()));
  pCanvas->Brush.SetColor(tdColor);
  pCanvas->Pen.SetColor(clBlack);
  pCanvas->Ellipse(1, 1, pList->Width() - 1, pList->Height() - 1);
  pList->Add(&bitmap);
}

}  // namespace

TMapViewForm::TMapViewForm(TComponent* owner) : TForm(owner) {
  SetCaption("Map View");
  SetFormStyle(fsStayOnTop);
  SetClientWidth(832);
  SetClientHeight(602);
  // Both lists only refer to ports that belong to the slaves, so clearing a list or deleting an
  // entry must not destroy the port.
  m_MapPorts.vSetOwnsObjects(false);
  m_Candidates.vSetOwnsObjects(false);
  m_Candidates.u8EventsEnabled = 0;

  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  PortSelect = new TComboBox(this);
  PortSelect->SetParent(ToolBar);
  PortSelect->SetWidth(300);
  PortSelect->OnDropDown = [this](TObject* sender) { PortSelectDropDown(sender); };
  // No label stands by the selector; its prompt tells that it picks a port.
  vSetAccessibleName(PortSelect, "Port");
  AddPortButton = pNewButton(this, ToolBar, "Add Port To Map", 110);
  AddPortButton->OnClick = [this](TObject* sender) { AddPortButtonClick(sender); };
  DeletePortButton = pNewButton(this, ToolBar, "Delete Port From Map", 130);
  DeletePortButton->OnClick = [this](TObject* sender) { DeletePortButtonClick(sender); };
  OptionsButton = pNewButton(this, ToolBar, "Show Options", 100);
  OptionsButton->OnClick = [this](TObject* sender) { OptionsButtonClick(sender); };

  OptionsToolBar = new TToolBar(this);
  OptionsToolBar->SetParent(this);
  ShowLabelsCheck = pNewCheck(this, OptionsToolBar, "Show Labels", 100, true);
  // The handler uses HideSlaveNamePrefixCheck, which is created just below, so it must not run
  // before then.
  ShowLabelsCheck->OnClick = [this](TObject* sender) { ShowLabelsCheckClick(sender); };
  HideSlaveNamePrefixCheck = pNewCheck(this, OptionsToolBar, "Hide Slave Name Prefix", 160, false);
  ColorPanel = new TPanel(this);
  ColorPanel->SetParent(OptionsToolBar);
  // Seven lamps at a pitch of 20: the last starts at 2 + 6 * 20 = 122 and, being 18 wide, ends at
  // 140 within the 144 of the panel.
  ColorPanel->SetWidth(7 * 20 + 4);
  const TColor colors[7] = {clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite, 1};
  const char* colorNames[7] = {"lime", "yellow", "blue", "fuchsia", "aqua", "white", "black"};
  for (int i = 0; i < 7; ++i) {
    ColorLed[i] = new TLed(this);
    ColorLed[i]->SetParent(ColorPanel);
    ColorLed[i]->SetBounds(2 + i * 20, 2, 18, 18);
    // The lamp itself stores its palette entry: ColorLedClicked and vShowChosenLabelColor read it
    // back from the OFF colour.
    ColorLed[i]->vSetOFFColor(colors[i]);
    ColorLed[i]->vSetONColor(colors[i]);
    ColorLed[i]->OnLedClick = [this](TObject* sender) { ColorLedClicked(sender); };
    vSetAccessibleName(ColorLed[i], String("Label colour ") + colorNames[i]);
  }
  // Goes through the whole ColorLed array, so all seven lamps must exist by now.
  vShowChosenLabelColor();
  LoadBackgroundImageButton = pNewButton(this, OptionsToolBar, "Load Background Image", 150);
  LoadBackgroundImageButton->OnClick = [this](TObject* sender) { LoadBackgroundImageButtonClick(sender); };
  ClearBackgroundImageButton = pNewButton(this, OptionsToolBar, "Clear Background Image", 150);
  ClearBackgroundImageButton->OnClick = [this](TObject* sender) { ClearBackgroundImageButtonClick(sender); };

  StatusBar = new TStatusBar(this);
  StatusBar->SetParent(this);

  PortIconList = new TImageList(this);
  vBuildPortIcons();

  MapViewPanel = new TPanel(this);
  MapViewPanel->SetParent(this);
  MapViewPanel->SetAlign(alClient);
  MapView = new TDrawPanel(this);
  MapView->SetParent(MapViewPanel);
  vSetUpMapPanel(MapView);
  MapView->SetCursor(crCross);
  MapView->IconImageList = PortIconList;
  // The meanings follow the order in which vBuildPortIcons adds the pictures.
  MapView->IconImageMeanings = {"off", "on", "unconfirmed"};
  // The Delete key on the map does what "Delete Port From Map" does.
  MapView->OnKeyDown = [this](TObject* sender, std::uint16_t& key, TShiftState) {
    // Without a selected icon the key is left untouched for other handling.
    if (key != VK_DELETE || MapView->u32GetActiveIconCount() == 0) return;
    // A zero key marks the press as handled.
    key = 0;
    DeletePortButtonClick(sender);
  };

  LoadDialog = new TOpenDialog(this);
  LoadDialog->Filter = "Bitmap Image|*.bmp";
  LoadDialog->DefaultExt = "*.bmp";

  Updater = new TTimer(this);
  Updater->SetInterval(500);
  Updater->OnTimer = [this](TObject* sender) { UpdaterTimer(sender); };

  // Also sets the button's caption, which was created as "Show Options", to match the visible bar.
  vSetOptionsVisible(true);
  vFillPortSelect();
}

// A tick works on the map, the port list and the controls, so the timer stops before they are torn
// down.
TMapViewForm::~TMapViewForm() { Updater->SetEnabled(false); }

void TMapViewForm::vBuildPortIcons() {
  PortIconList->SetSize(16, 16);
  // The order is the image index: UpdaterTimer picks 0 for off and 1 for on by number, and
  // IMAGE_UNCONFIRMED must match the third.
  vAddLampImage(PortIconList, clGray);    // off
  vAddLampImage(PortIconList, clLime);    // on
  vAddLampImage(PortIconList, clYellow);  // not confirmed by the slave yet
}

void TMapViewForm::vSetSlaveList(TSlaveWindowList* pSlaves) {
  m_pSlaves = pSlaves;
  vFillPortSelect();
}

String TMapViewForm::strIconLabel(const TVexonPort& port) const {
  if (!ShowLabelsCheck->Checked()) return "";
  // The box chooses between the port's own label and the full description; both are evaluated
  // afresh at each tick, so a renamed port updates its icon.
  return HideSlaveNamePrefixCheck->Checked() ? port.strGetLabel() : port.strGetFullPortDescription();
}

TVexonPort* TMapViewForm::pFindSlavePort(const String& strId) const {
  if (m_pSlaves == nullptr) return nullptr;
  for (std::uint32_t u32Index = 0; u32Index < m_pSlaves->u32GetCount(); ++u32Index) {
    const TMDIChild* pSlave = m_pSlaves->pGetItem(u32Index);
    if (pSlave == nullptr) continue;
    // The first slave that knows the id wins; null comes back when none does, or when no slave
    // list is set.
    if (TVexonPort* pPort = pSlave->pGetPortById(strId)) return pPort;
  }
  return nullptr;
}

// Rebuilds the selector so that item n is candidate n, which AddPortButtonClick relies on to turn
// the chosen item into a port. The rebuild drops any selection and shows the prompt again.
void TMapViewForm::vFillPortSelect() {
  m_Candidates.vClear();
  TStrings* pItems = PortSelect->Items();
  pItems->Clear();
  for (std::uint32_t u32Index = 0; m_pSlaves != nullptr && u32Index < m_pSlaves->u32GetCount(); ++u32Index) {
    if (const TMDIChild* pSlave = m_pSlaves->pGetItem(u32Index)) pSlave->vCollectDigitalPorts(&m_Candidates, 0);
  }
  std::uint32_t u32Index = 0;
  while (u32Index < m_Candidates.u32GetCount()) {
    const TVexonPort* pPort = m_Candidates.pGetPort(u32Index);
    if (m_MapPorts.bContainsId(pPort->strId)) {
      // Ports already on the map are deleted from the candidates, not just skipped, to keep both
      // lists parallel. The index stays put because the next port moves into the gap: with A, B, C
      // and B on the map, index 1 deletes B, then finds C, and the items become A, C.
      m_Candidates.vDelete(u32Index);
      continue;
    }
    pItems->Add(pPort->strGetFullPortDescription());
    ++u32Index;
  }
  PortSelect->SetItemIndex(-1);
  PortSelect->SetText(SELECT_PROMPT);
}

void TMapViewForm::vRemoveMissingPorts(const String& strSlaveId) {
  // The first eight characters of a port id are the id of its slave.
  const auto bOfSlave = [&strSlaveId](const String& strId) { return strId.substr(0, 8) == strSlaveId; };
  // Runs backwards so that a deletion does not shift entries still to be visited; a count of 3
  // visits 2, 1, 0, and a count of 0 visits none. It matches by the stored key and does not read
  // the ports.
  for (std::uint32_t u32Index = m_MapPorts.u32GetCount(); u32Index-- > 0;) {
    const String strId = m_MapPorts.pGetListItem(u32Index)->strGetKey();
    if (!bOfSlave(strId)) continue;
    MapView->DelIcon(strId);
    m_MapPorts.vDelete(u32Index);
  }
  // The selector must not offer ports that are about to go.
  for (std::uint32_t u32Index = m_Candidates.u32GetCount(); u32Index-- > 0;) {
    if (!bOfSlave(m_Candidates.pGetListItem(u32Index)->strGetKey())) continue;
    m_Candidates.vDelete(u32Index);
    // Item and candidate share the index, so both go together.
    PortSelect->Items()->Delete(static_cast<int>(u32Index));
  }
}

void TMapViewForm::AddPortButtonClick(TObject*) {
  const int iSelected = PortSelect->ItemIndex();
  // The index is negative while the prompt is shown.
  if (iSelected < 0) return;
  TVexonPort* pPort = m_Candidates.pGetPort(static_cast<std::uint32_t>(iSelected));
  if (pPort == nullptr || m_MapPorts.bContainsId(pPort->strId)) return;
  const String strLabel = strIconLabel(*pPort);
  m_MapPorts.vAddPort(pPort, pPort->strId);
  // Each new icon where it covers none of the others.
  MapView->CreateIcon(pPort->strId, strLabel, MapView->FreeIconPos(strLabel), 0);
  // Refilling takes the port just placed out of the selector.
  vFillPortSelect();
}

// Only leaves a request; the next UpdaterTimer tick removes the icons and their list entries
// together.
void TMapViewForm::DeletePortButtonClick(TObject*) { m_bDeletePending = true; }

void TMapViewForm::vSetOptionsVisible(bool bVisible) {
  OptionsToolBar->SetVisible(bVisible);
  OptionsButton->SetCaption(bVisible ? "Hide Options" : "Show Options");
}

void TMapViewForm::OptionsButtonClick(TObject*) { vSetOptionsVisible(!OptionsToolBar->Visible()); }

void TMapViewForm::ShowLabelsCheckClick(TObject*) {
  // The prefix option matters only while labels are shown. The labels themselves change at the
  // next tick.
  HideSlaveNamePrefixCheck->SetEnabled(ShowLabelsCheck->Checked());
}

void TMapViewForm::ColorLedClicked(TObject* Sender) {
  // A sender that is no lamp leaves the chosen colour as it was.
  if (const auto* pLed = dynamic_cast<const TLed*>(Sender)) {
    m_LabelColor.vAssignColor(static_cast<std::uint32_t>(pLed->tdGetOFFColor()));
  }
  vShowChosenLabelColor();
}

// The chosen colour's lamp is lit, in its own colour, so it looks as the
// others do: a reader hears it checked, the others not.
void TMapViewForm::vShowChosenLabelColor() {
  // A colour loaded from a file may match no lamp, and then none is lit.
  for (TLed* pLed : ColorLed) pLed->vSetLedState(pLed->tdGetOFFColor() == m_LabelColor.tdGetColor());
}

void TMapViewForm::PortSelectDropDown(TObject*) { vFillPortSelect(); }

void TMapViewForm::vSetBackgroundImage(const String& strFileName) {
  // The old picture and its name go first, so an empty name, a missing file or a failed load
  // leaves a plain map and nothing to save. Since the parameter is a reference,
  // m_strBackgroundImage itself must not be passed in: it would be empty before it is read.
  m_strBackgroundImage.clear();
  MapView->ClearBackgroundImage();
  if (strFileName.empty() || !FileExists(strFileName)) return;
  try {
    MapView->LoadBackgroundImage(strFileName);
  } catch (const Exception& error) {
    NorvaBase::vShowErrorMessage("Cannot load background image '" + strFileName + "': " + error.Message);
    return;
  }
  // The name is kept for saving only once the panel really uses the picture.
  if (MapView->bGetUseBackgroundImage()) m_strBackgroundImage = strFileName;
}

void TMapViewForm::LoadBackgroundImageButtonClick(TObject*) {
  if (LoadDialog->Execute()) vSetBackgroundImage(LoadDialog->FileName);
}

void TMapViewForm::ClearBackgroundImageButtonClick(TObject*) { vSetBackgroundImage(""); }

void TMapViewForm::UpdaterTimer(TObject*) {
  MapView->vSetColor_IconLabel(m_LabelColor.tdGetColor());
  // The timer's state is tested before each port, so the pass ends early if the timer is switched
  // off during it.
  for (std::uint32_t u32Index = 0; u32Index < m_MapPorts.u32GetCount() && Updater->Enabled(); ++u32Index) {
    const TVexonPort* pPort = m_MapPorts.pGetPort(u32Index);
    TDPIconObject* pIcon = MapView->GetIconObject(m_MapPorts.pGetListItem(u32Index)->strGetKey());
    if (pPort == nullptr || pIcon == nullptr) continue;
    // Confirmation outranks the value: an unconfirmed port shows its own picture even when its
    // value is 1. A confirmed port shows 0 for value 0 and 1 for any other value, such as 5.
    pIcon->i32ImageIndex = pPort->bGetConfirmed() ? (pPort->u32GetPortValue() != 0 ? 1 : 0) : IMAGE_UNCONFIRMED;
    const String strLabel = strIconLabel(*pPort);
    if (pIcon->strLabel != strLabel) pIcon->strLabel = strLabel;
  }
  if (m_bDeletePending) {
    const TStringList* pSelected = MapView->pGetActiveIconNameList();
    // The port entries go before the icons, because the names come from the map's own list of
    // selected icons, which DelActiveIcon affects.
    for (int i = 0; i < pSelected->Count(); ++i) m_MapPorts.bDeleteByKey(pSelected->Strings(i));
    MapView->DelActiveIcon();
    m_bDeletePending = false;
    // The ports taken off the map are offered in the selector again.
    vFillPortSelect();
  }
  // Button states are polled here, so they follow a new selection with a delay of up to one tick.
  AddPortButton->SetEnabled(PortSelect->ItemIndex() >= 0);
  DeletePortButton->SetEnabled(MapView->u32GetActiveIconCount() > 0 && !m_bDeletePending);
  MapView->ReDrawPlane();
}

void TMapViewForm::vSaveToNode(TXMLNode* pNode) const {
  pNode->AddAttribute("WIDTH", IntToStr(Width()));
  pNode->AddAttribute("HEIGHT", IntToStr(Height()));
  pNode->AddAttribute("VISIBLE", strFlag(Visible()));
  pNode->AddAttribute("BACKGROUND_IMAGE", m_strBackgroundImage);
  pNode->AddAttribute("SHOW_OPTIONS", strFlag(OptionsToolBar->Visible()));
  pNode->AddAttribute("SHOW_LABELS", strFlag(ShowLabelsCheck->Checked()));
  pNode->AddAttribute("HIDE_SLAVE_NAME_PREFIX", strFlag(HideSlaveNamePrefixCheck->Checked()));
  pNode->AddAttribute("LABEL_COLOR_RED", IntToStr(m_LabelColor.u8Red));
  pNode->AddAttribute("LABEL_COLOR_GREEN", IntToStr(m_LabelColor.u8Green));
  pNode->AddAttribute("LABEL_COLOR_BLUE", IntToStr(m_LabelColor.u8Blue));
  for (std::uint32_t u32Index = 0; u32Index < MapView->u32GetIconCount(); ++u32Index) {
    const TDPIconObject* pIcon = MapView->GetIconObjectByIndex(u32Index);
    TXMLNode* pIconNode = pNode->AddNode("ICON");
    // NAME holds the port id, by which vLoadFromNode finds the port again. Labels are not saved,
    // as they are derived from the port.
    pIconNode->AddAttribute("NAME", pIcon->strName);
    pIconNode->AddAttribute("X_POS", IntToStr(pIcon->Pos.x));
    pIconNode->AddAttribute("Y_POS", IntToStr(pIcon->Pos.y));
  }
}

void TMapViewForm::vLoadFromNode(const TXMLNode* pNode) {
  // Icons and port entries are cleared together, since each id must be in both or in neither.
  MapView->Clear();
  m_MapPorts.vClear();
  // VISIBLE shows the window; it hides none.
  vRestoreWindowPlace(*this, pNode, Visible() || pNode->i32GetAttributeInt("VISIBLE", 0) != 0);
  vSetBackgroundImage(pNode->strGetAttributeValue("BACKGROUND_IMAGE", ""));
  // A missing SHOW_OPTIONS or SHOW_LABELS counts as on, and a missing colour part keeps its
  // present value.
  vSetOptionsVisible(pNode->i32GetAttributeInt("SHOW_OPTIONS", 1) != 0);
  ShowLabelsCheck->SetChecked(pNode->i32GetAttributeInt("SHOW_LABELS", 1) != 0);
  HideSlaveNamePrefixCheck->SetChecked(pNode->i32GetAttributeInt("HIDE_SLAVE_NAME_PREFIX", 0) != 0);
  m_LabelColor.u8Red = static_cast<std::uint8_t>(pNode->i32GetAttributeInt("LABEL_COLOR_RED", m_LabelColor.u8Red));
  m_LabelColor.u8Green = static_cast<std::uint8_t>(pNode->i32GetAttributeInt("LABEL_COLOR_GREEN", m_LabelColor.u8Green));
  m_LabelColor.u8Blue = static_cast<std::uint8_t>(pNode->i32GetAttributeInt("LABEL_COLOR_BLUE", m_LabelColor.u8Blue));
  vShowChosenLabelColor();
  for (std::uint32_t u32Index = 0; u32Index < pNode->u32GetNodeCount(); ++u32Index) {
    const TXMLNode* pIconNode = pNode->pGetNode(u32Index);
    if (pIconNode->strGetName() != "ICON") continue;
    const String strId = pIconNode->strGetAttributeValue("NAME", "");
    TVexonPort* pPort = pFindSlavePort(strId);
    // An icon whose port no slave has is dropped, and of two nodes with the same id only the first
    // is used.
    if (pPort == nullptr || m_MapPorts.bContainsId(strId)) continue;
    m_MapPorts.vAddPort(pPort, strId);
    // Label and picture start as empty and off; the next tick fills in the real ones.
    MapView->CreateIcon(strId, "", TPoint(pIconNode->i32GetAttributeInt("X_POS", 0), pIconNode->i32GetAttributeInt("Y_POS", 0)), 0);
  }
  // Comes last, so that the ports just placed are left out of the selector.
  vFillPortSelect();
}
