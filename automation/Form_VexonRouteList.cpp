/*
 * Edits the list of routes, each of which leads an input port's value to an output port, and
 * carries changes and values over to the slaves. New and Edit open an entry row with two combo
 * boxes over the grid; Ok hands the chosen pair to the route list, whose handlers mark the ports
 * as routed, copy the value and see to the write. Forwarded values take a second path: they are
 * set on the targets first, then the slaves touched are written. Grid row n shows route n - 1, and
 * m_i32EntryRow is 0 while no row is being entered.
 */
#include "automation/Form_VexonRouteList.h"

#include <algorithm>
#include <initializer_list>

#include "automation/Tvexonrouteobjectlist.h"
#include "comm/Commport.h"
#include "comm/Tcomportconnection.h"
#include "foundation/NorvaBase.h"
#include "foundation/Safefile.h"
#include "foundation/Txmlnode.h"
#include "foundation/Windowplace.h"
#include "platform/Accessibility.h"
#include "slaves/TSlave.h"

TRouteListEditor* RouteListEditor = nullptr;

namespace {

constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 25;
const char* const kTitle = "Norva Vexon RO Rev - Route List";
const String kDashes(41, '-');

String strFullDescription(const TVexonPort* pPort) {
  // A null port gives an empty text, so a route with an unresolved end still fills its grid row
  // and its line in the saved text.
  return pPort != nullptr ? pPort->strGetFullPortDescription() : String();
}

// The slave's caption, "->", then the port's place and label: the text a
// routed port shows for its other end.
String strRouteText(const TMDIChild* pSlave, const String& strPortId) {
  return pSlave != nullptr ? pSlave->Caption() + "->" + pSlave->strGetPortDescription(strPortId) : String();
}

// Inputs feed outputs of the same kind; an analog input in A/D mode also
// feeds a digital output with its A/D state.
bool bCanRoute(const TVexonPort* pSource, const TVexonPort* pTarget) {
  // The order of the arguments matters: an output given as source, or an input given as target, is
  // refused before the kinds are compared.
  if (pSource->u8Direction != TVexonPort::DIRECTION_INPUT || pTarget->u8Direction != TVexonPort::DIRECTION_OUTPUT) {
    return false;
  }
  const bool bSourceAnalog = pSource->u8Kind == TVexonPort::KIND_ANALOG;
  if (pTarget->u8Kind == TVexonPort::KIND_DIGITAL) {
    return pSource->u8Kind == TVexonPort::KIND_DIGITAL || (bSourceAnalog && pSource->bGetAdActive());
  }
  return pTarget->u8Kind == TVexonPort::KIND_ANALOG && bSourceAnalog;
}

}  // namespace

TRouteListEditor::TRouteListEditor(TComponent* owner) : TForm(owner) {
  SetCaption("Route List Editor");
  SetFormStyle(fsStayOnTop);
  SetPosition(poMainFormCenter);
  SetClientWidth(620);
  SetClientHeight(300);
  // Both lists only refer to ports of the slaves; as owners they would delete those ports at the
  // next vClear.
  SourcePorts.vSetOwnsObjects(false);
  TargetPorts.vSetOwnsObjects(false);

  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetParent(this);
  StatusBar1->SetAlign(alBottom);

  ButtonPanel = new TPanel(this);
  ButtonPanel->SetParent(this);
  ButtonPanel->SetBevelOuter(bvNone);
  ButtonPanel->SetWidth(kButtonWidth + 12);
  ButtonPanel->SetAlign(alRight);
  // Shared by the two lambdas as a running top edge: a button takes 25 + 4 pixels, a splitter 9.
  // New, Edit and Delete stand at 6, 35 and 64, the first splitter at 93 and Clear All at 102.
  int iTop = 6;
  auto newButton = [this, &iTop](const String& strCaption, TNotifyEvent onClick) {
    auto* pButton = new TButton(this);
    pButton->SetParent(ButtonPanel);
    pButton->SetCaption(strCaption);
    pButton->SetBounds(6, iTop, kButtonWidth, kButtonHeight);
    pButton->OnClick = std::move(onClick);
    iTop += kButtonHeight + 4;
    return pButton;
  };
  auto newSplitter = [this, &iTop] {
    auto* pSplitter = new TSplitter(this);
    pSplitter->SetParent(ButtonPanel);
    pSplitter->SetBounds(6, iTop, kButtonWidth, 3);
    iTop += 9;
    return pSplitter;
  };
  AddNewRouteButton = newButton("New", [this](TObject* Sender) { AddNewRouteButtonClick(Sender); });
  EditRouteButton = newButton("Edit", [this](TObject* Sender) { EditRouteButtonClick(Sender); });
  DeleteRouteButton = newButton("Delete", [this](TObject* Sender) { DeleteRouteButtonClick(Sender); });
  Splitter1 = newSplitter();
  ClearButton = newButton("Clear All", [this](TObject* Sender) { ClearButtonClick(Sender); });
  SaveTextButton = newButton("Save as Text", [this](TObject* Sender) { SaveTextButtonClick(Sender); });
  Splitter2 = newSplitter();
  CloseButton = newButton("Close", [this](TObject* Sender) { CloseButtonClick(Sender); });
  // Ok and Cancel take the place of New and Edit while a route is entered.
  iTop = 6;
  OkButton = newButton("Ok", [this](TObject* Sender) { OkButtonClick(Sender); });
  CancelButton = newButton("Cancel", [this](TObject* Sender) { CancelButtonClick(Sender); });
  OkButton->SetVisible(false);
  CancelButton->SetVisible(false);

  RouteListGrid = new TStringGrid(this);
  RouteListGrid->SetParent(this);
  RouteListGrid->SetColCount(3);
  RouteListGrid->SetRowCount(2);
  RouteListGrid->SetFixedCols(0);
  RouteListGrid->SetFixedRows(1);
  // Without goEditing the cells cannot be typed into; a route's ports change through the combo
  // boxes alone.
  RouteListGrid->SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect});
  // A route is read from its source on: a reader coming to a row hears its
  // first cell, not the arrow between the ports.
  RouteListGrid->SetCol(0);
  RouteListGrid->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    RouteListGridMouseUp(Sender, Button, Shift, X, Y);
  };
  // The keys choose a route as a click does, once they have moved the row:
  // the arrows, page keys, Home and End the row they went to, Space and
  // Return the row the grid stands on. While a route is edited its row
  // stays.
  RouteListGrid->OnSelectCell = [this](TObject*, int, int, bool& bCanSelect) { bCanSelect = Editing == 0; };
  RouteListGrid->OnKeyUp = [this](TObject*, std::uint16_t& key, TShiftState) {
    static constexpr std::uint16_t kChoosingKeys[] = {VK_UP,  VK_DOWN, VK_PRIOR, VK_NEXT,
                                                      VK_HOME, VK_END,  VK_SPACE, VK_RETURN};
    if (Editing == 0 && std::ranges::find(kChoosingKeys, key) != std::end(kChoosingKeys)) {
      SelectedRow = RouteListGrid->Row();
    }
  };

  // Over the grid's cells, so the cell rectangles place them directly.
  auto newPortList = [this] {
    auto* pList = new TComboBox(this);
    pList->SetParent(RouteListGrid);
    // This style has a text field, which can hold the prompts of vBuildPortLists although they are
    // not among the items.
    pList->SetStyle(csDropDown);
    pList->SetVisible(false);
    return pList;
  };
  SourcePortList = newPortList();
  TargetPortList = newPortList();

  SaveDialog = new TSaveDialog(this);
  SaveDialog->DefaultExt = ".TXT";

  // The size the window is built with is also its smallest, so the button column stays in view.
  Constraints()->SetMinWidth(Width());
  Constraints()->SetMinHeight(Height());
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnResize = [this](TObject* Sender) { FormResize(Sender); };
}

TRouteListEditor::~TRouteListEditor() = default;

void TRouteListEditor::vSetRouteList(TVexonRouteObjectList* pRouteList) {
  // The handlers capture this as a plain pointer, so the list must not call them once the editor
  // is gone.
  RouteList = pRouteList;
  if (RouteList == nullptr) return;
  RouteList->OnRouteReplaced = [this](TVexonRouteObject* pOld, TVexonRouteObject* pNew) {
    vOnRouteReplaced(pOld, pNew);
  };
  RouteList->OnRouteAdded = [this](TVexonRouteObject* pRoute) { vOnRouteAdded(pRoute); };
  RouteList->OnRouteRemoved = [this](TVexonRouteObject* pRoute) { vOnRouteRemoved(pRoute); };
  RouteList->OnForwardPorts = [this](TVexonPortList* pPorts) { vOnForwardRoutedValues(pPorts); };
}

bool TRouteListEditor::bHasSlaves() const { return SlaveList != nullptr && SlaveList->u32GetCount() > 0; }

std::uint32_t TRouteListEditor::u32RouteCount() const {
  // Counts 0 without a list, so a count above 0 also proves that RouteList is set; the loops
  // bounded by it use the pointer unchecked.
  return RouteList != nullptr ? RouteList->u32GetRouteCount() : 0;
}

TMDIChild* TRouteListEditor::pFindSlaveOfPort(const String& strPortId) const {
  if (SlaveList == nullptr) return nullptr;
  // Asks the slaves themselves whether they have the port, whereas pFindSlave needs the slave's
  // own ID as the key.
  return SlaveList->pFindItem([&strPortId](const TMDIChild& slave) { return slave.bHasPortId(strPortId); });
}

TMDIChild* TRouteListEditor::pFindSlave(const String& strSlaveId) const {
  return SlaveList != nullptr ? SlaveList->pGetItemByKey(strSlaveId) : nullptr;
}

// ---- Offered ports and the grid ---------------------------------------------

void TRouteListEditor::vRefresh() {
  // An open entry is given up first: the rebuild below would change the items under the combo
  // boxes, and vUpdateGrid would set the row count without the row that New added.
  if (m_i32EntryRow != 0) CancelButtonClick(this);
  vBuildPortLists();
  vUpdateGrid();
}

void TRouteListEditor::vBuildPortLists() {
  // Items and ports are cleared and filled together, because OkButtonClick uses a combo box's item
  // index directly as the index into SourcePorts or TargetPorts.
  SourcePortList->Items()->Clear();
  TargetPortList->Items()->Clear();
  SourcePorts.vClear();
  TargetPorts.vClear();
  if (!bHasSlaves()) {
    SourcePortList->SetText("No ports available...");
    TargetPortList->SetText("No ports available...");
    return;
  }
  for (std::uint32_t i = 0; i < SlaveList->u32GetCount(); ++i) {
    const TMDIChild* pSlave = SlaveList->pGetItem(i);
    // Ports of a remote slave are not offered, neither as source nor as target.
    if (pSlave->u8GetRemote() != 0) continue;
    pSlave->vCollectFreeInputPorts(&SourcePorts, 1);
    pSlave->vCollectPorts(&TargetPorts, 1);
  }
  for (std::uint32_t i = 0; i < SourcePorts.u32GetCount(); ++i) {
    // One item per port, in the same order, even if its text is empty: a skipped or sorted entry
    // would make the index point to another port.
    SourcePortList->Items()->Add(strFullDescription(SourcePorts.pGetPort(i)));
  }
  for (std::uint32_t i = 0; i < TargetPorts.u32GetCount(); ++i) {
    TargetPortList->Items()->Add(strFullDescription(TargetPorts.pGetPort(i)));
  }
  // -1 stands for no choice, which OkButtonClick refuses; the texts set below are prompts and
  // select nothing.
  SourcePortList->SetItemIndex(-1);
  TargetPortList->SetItemIndex(-1);
  SourcePortList->SetText("Select source...");
  TargetPortList->SetText("Select target...");
}

void TRouteListEditor::vUpdateGrid() {
  // Shrinking to the heading and one blank row first drops the rows of routes that are gone. This
  // is also the state shown for an empty list, as a grid with a fixed row needs one more below it.
  RouteListGrid->SetRowCount(2);
  for (int iCol = 0; iCol < 3; ++iCol) RouteListGrid->SetCells(iCol, 1, "");
  if (!bHasSlaves() || u32RouteCount() == 0) return;
  // One row more than there are routes, for the heading: three routes take rows 1 to 3 of 4.
  RouteListGrid->SetRowCount(static_cast<int>(u32RouteCount()) + 1);
  for (std::uint32_t i = 0; i < u32RouteCount(); ++i) {
    const TVexonRouteObject* pRoute = RouteList->pGetRoute(i);
    const int iRow = static_cast<int>(i) + 1;
    RouteListGrid->SetCells(0, iRow, strFullDescription(pRoute->pGetSourcePort()));
    RouteListGrid->SetCells(1, iRow, "=>");
    RouteListGrid->SetCells(2, iRow, strFullDescription(pRoute->pGetTargetPort()));
  }
}

// ---- Window -------------------------------------------------------------------

void TRouteListEditor::FormShow(TObject*) {
  RouteListGrid->SetAlign(alClient);
  vUpdateGrid();
  vBuildPortLists();
  // The headings must be in their cells before the accessible names are set, since those are read
  // back from the cells.
  RouteListGrid->SetCells(0, 0, "Source Port");
  RouteListGrid->SetCells(1, 0, "");
  RouteListGrid->SetCells(2, 0, "Target Port");
  // The lists stand in the row being entered: each is heard by the heading
  // of the column it edits.
  vSetAccessibleName(SourcePortList, RouteListGrid->Cells(0, 0));
  vSetAccessibleName(TargetPortList, RouteListGrid->Cells(2, 0));
  FormResize(this);
}

void TRouteListEditor::FormResize(TObject*) {
  const int iWidth = RouteListGrid->ClientWidth();
  // With a client width of 500 each port column gets 240 and the arrow column 500 - 480 - 3 = 17.
  // The max calls keep a very narrow window from giving negative widths.
  const int iHalf = std::max(0, iWidth / 2 - 10);
  RouteListGrid->SetColWidths(0, iHalf);
  RouteListGrid->SetColWidths(2, iHalf);
  // What the two halves and the grid lines leave.
  RouteListGrid->SetColWidths(1, std::max(0, iWidth - 2 * iHalf - RouteListGrid->ColCount()));
  // The boxes do not follow the columns by themselves, so an open entry is placed again after the
  // widths have changed.
  vPlaceComboBoxes();
}

void TRouteListEditor::vPlaceComboBoxes() {
  if (m_i32EntryRow == 0) return;
  // One pixel in from the cell's corner and one larger, so the box covers
  // the cell's text and borders alike.
  auto place = [this](TComboBox* pList, int iCol) {
    // SetBounds takes a width and a height, not a right and bottom edge: a cell from (0, 20) to
    // (100, 44) gives a box at (1, 21), 101 wide and 25 high.
    const TRect cell = RouteListGrid->CellRect(iCol, m_i32EntryRow);
    pList->SetBounds(cell.left + 1, cell.top + 1, cell.right - cell.left + 1, cell.bottom - cell.top + 1);
  };
  place(SourcePortList, 0);
  place(TargetPortList, 2);
}

// Switches between browsing and entering. Leaving also hides the boxes and resets m_i32EntryRow;
// on entering, the caller sets the row and shows the boxes, because New and Edit use different
// rows.
void TRouteListEditor::vSetEntering(bool bEntering) {
  for (TControl* pBrowse :
       std::initializer_list<TControl*>{AddNewRouteButton, DeleteRouteButton, EditRouteButton, CloseButton, ClearButton,
                                        SaveTextButton, Splitter1, Splitter2}) {
    pBrowse->SetVisible(!bEntering);
  }
  OkButton->SetVisible(bEntering);
  CancelButton->SetVisible(bEntering);
  if (!bEntering) {
    SourcePortList->SetVisible(false);
    TargetPortList->SetVisible(false);
    m_i32EntryRow = 0;
    // The buttons pressed are gone: the focus goes to the routes.
    if (Visible()) RouteListGrid->SetFocus();
  }
}

void TRouteListEditor::AddNewRouteButtonClick(TObject*) {
  if (!bHasSlaves()) {
    NorvaBase::vShowInfoMessage("No slaves created!");
    return;
  }
  // Rebuilt at each New, so the check below and the boxes go by the ports that are free now.
  vBuildPortLists();
  // Checked before the entry row is added, so a refusal leaves the grid as it was.
  if (TargetPortList->Items()->Count() == 0) {
    NorvaBase::vShowErrorMessage("Cannot create new routes because all routable target ports are in use!");
    return;
  }
  // An empty list already shows one blank row, which serves as the entry row; otherwise one is
  // added. With no routes the entry is row 1 of 2, with three routes it is row 4 of 5.
  if (u32RouteCount() > 0) RouteListGrid->SetRowCount(RouteListGrid->RowCount() + 1);
  vSetEntering(true);
  m_i32EntryRow = RouteListGrid->RowCount() - 1;
  RouteListGrid->SetRow(m_i32EntryRow);
  vPlaceComboBoxes();
  SourcePortList->SetVisible(true);
  TargetPortList->SetVisible(true);
  // The button pressed is gone: the focus goes to the row being entered.
  SourcePortList->SetFocus();
}

void TRouteListEditor::EditRouteButtonClick(TObject*) {
  // The route may have gone since its row was chosen.
  if (SelectedRow < 1 || RouteList == nullptr) return;
  // Row 3 is route 2, counted from 0. Row 0 is the heading and was refused above, so the
  // subtraction cannot wrap around.
  const TVexonRouteObject* pRoute = RouteList->pGetRoute(static_cast<std::uint32_t>(SelectedRow - 1));
  if (pRoute == nullptr) return;
  // From here until Ok or Cancel the grid's handlers hold the row still, so SelectedRow goes on
  // naming the route that Ok will replace.
  Editing = 1;
  vSetEntering(true);
  m_i32EntryRow = SelectedRow;
  vPlaceComboBoxes();
  // Must come before the search and the insertion below, which work on the freshly filled lists
  // and would be undone by it.
  vBuildPortLists();
  SourcePortList->SetVisible(true);
  TargetPortList->SetVisible(true);
  // Stays -1 when the route's source is no longer offered; the operator must then choose a source
  // before Ok accepts the entry.
  int iSource = -1;
  for (std::uint32_t i = 0; i < SourcePorts.u32GetCount(); ++i) {
    if (SourcePorts.strGetItemId(i) == pRoute->strGetSourcePortId()) {
      iSource = static_cast<int>(i);
      break;
    }
  }
  SourcePortList->SetItemIndex(iSource);
  // The route's own target is routed, so it was not offered.
  TargetPorts.vInsertPort(0, pRoute->pGetTargetPort(), pRoute->strGetTargetPortId());
  // Inserted at 0 in the box as in TargetPorts, so the other items move up by one in both and the
  // indexes still agree.
  TargetPortList->Items()->Insert(0, strFullDescription(pRoute->pGetTargetPort()));
  TargetPortList->SetItemIndex(0);
  SourcePortList->SetFocus();
}

void TRouteListEditor::OkButtonClick(TObject*) {
  const int iSource = SourcePortList->ItemIndex();
  const int iTarget = TargetPortList->ItemIndex();
  // Each refusal returns before anything has changed, so the entry stays open and the operator can
  // correct the choice. Text typed into a box does not count unless an item is selected.
  if (iSource < 0) {
    NorvaBase::vShowErrorMessage("No source port selected!");
    return;
  }
  if (iTarget < 0) {
    NorvaBase::vShowErrorMessage("No target port selected!");
    return;
  }
  TVexonPort* pSource = SourcePorts.pGetPort(static_cast<std::uint32_t>(iSource));
  TVexonPort* pTarget = TargetPorts.pGetPort(static_cast<std::uint32_t>(iTarget));
  if (pSource == nullptr || pTarget == nullptr || !bCanRoute(pSource, pTarget)) {
    NorvaBase::vShowErrorMessage("Selected ports cannot be routed!");
    return;
  }
  // Read once up front, as it decides both the call to the list and the row that is chosen at the
  // end.
  const bool bEditing = Editing == 1;
  if (RouteList != nullptr) {
    if (bEditing) {
      RouteList->vReplaceRoute(static_cast<std::uint32_t>(SelectedRow - 1), pSource, pTarget);
    } else {
      RouteList->vAddRoute(pSource, pTarget);
    }
  }
  // The entry is closed before the grid is filled again, which takes the row count from the routes
  // and so also removes a row that New added if no route came of it.
  vSetEntering(false);
  vUpdateGrid();
  if (bEditing) {
    Editing = 0;
    RouteListGrid->SetRow(SelectedRow);
  } else {
    RouteListGrid->SetRow(RouteListGrid->RowCount() - 1);
  }
}

// Closes the entry without touching the route list. After an Edit the row still shows the old
// route, as the boxes only covered it; after a New the extra row has to go.
void TRouteListEditor::CancelButtonClick(TObject*) {
  vSetEntering(false);
  if (Editing == 1) {
    // The count tells whether New added a row: with three routes, 5 rows exceed 3 + 1 and one is
    // removed. With none, the single blank row stays.
    Editing = 0;
  } else if (u32RouteCount() > 0 && RouteListGrid->RowCount() > static_cast<int>(u32RouteCount()) + 1) {
    // The row that New added.
    RouteListGrid->SetRowCount(RouteListGrid->RowCount() - 1);
  }
}

void TRouteListEditor::RouteListGridMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  // While a route is edited a click must not change which route is meant, so the grid is set back
  // to SelectedRow instead of the other way round.
  if (Editing == 1) {
    RouteListGrid->SetRow(SelectedRow);
  } else {
    SelectedRow = RouteListGrid->Row();
  }
}

void TRouteListEditor::DeleteRouteButtonClick(TObject*) {
  // pGetRoute is asked first because SelectedRow may outlast its route, for instance after Clear
  // All; without a route nothing is removed.
  if (SelectedRow >= 1 && RouteList != nullptr && RouteList->pGetRoute(static_cast<std::uint32_t>(SelectedRow - 1))) {
    RouteList->vRemoveRouteAt(static_cast<std::uint32_t>(SelectedRow - 1));
  }
  vUpdateGrid();
}

void TRouteListEditor::ClearButtonClick(TObject*) {
  if (u32RouteCount() == 0) {
    NorvaBase::vShowInfoMessage("Cannot clear routelist beacuse it's empty!");
    return;
  }
  if (!NorvaBase::bAskQuestion("Are you sure you want to clear all routing information?")) return;
  RouteList->vClearRoutes();
  // The ports the routes had taken are free again, so the offered lists are rebuilt along with the
  // grid.
  vBuildPortLists();
  vUpdateGrid();
}

void TRouteListEditor::SaveTextButtonClick(TObject*) {
  if (u32RouteCount() == 0) {
    NorvaBase::vShowErrorMessage("No route information to save!");
    return;
  }
  if (!SaveDialog->Execute()) return;
  // The file has the title, a line of 41 dashes, one line per route with source and target
  // separated by a tab, and the dashes again, all with CR LF line ends.
  String strText = String(kTitle) + "\r\n" + kDashes + "\r\n";
  for (std::uint32_t i = 0; i < u32RouteCount(); ++i) {
    const TVexonRouteObject* pRoute = RouteList->pGetRoute(i);
    strText +=
        strFullDescription(pRoute->pGetSourcePort()) + "\t" + strFullDescription(pRoute->pGetTargetPort()) + "\r\n";
  }
  strText += kDashes + "\r\n";
  try {
    vReplaceFile(SaveDialog->FileName, strText);
  } catch (const Exception& error) {
    // A file that could not be written is never reported as saved.
    NorvaBase::vShowErrorMessage(error.Message);
    return;
  }
  NorvaBase::vShowInfoMessage("Route List saved successfully!");
}

void TRouteListEditor::CloseButtonClick(TObject*) { Close(); }

// ---- Route changes on the slave windows ----------------------------------------

void TRouteListEditor::vUpdateSourceMark(const String& strSourceId, const TVexonRouteObject* pLeaving) {
  // Sets the source port's mark anew from the routes that remain. With S feeding T1 and T2, losing
  // the route to T1 leaves S marked with the text of T2; losing the last one clears the mark.
  TMDIChild* pSlave = pFindSlaveOfPort(strSourceId);
  if (pSlave == nullptr) return;
  // A source may feed several routes: it stays routed while one remains.
  if (RouteList != nullptr) {
    for (const TVexonRouteObject* pRoute : RouteList->GetRoutesOfSource(strSourceId)) {
      // The leaving route is skipped by its pointer, so the result is right whether or not the
      // list still holds it.
      if (pRoute == pLeaving) continue;
      const String strTargetId = pRoute->strGetTargetPortId();
      pSlave->bSetPortRouted(strSourceId, true, strRouteText(pFindSlaveOfPort(strTargetId), strTargetId));
      return;
    }
  }
  pSlave->bSetPortRouted(strSourceId, false, "");
}

void TRouteListEditor::vJoinPorts(TMDIChild* pSourceSlave, const String& strSourceId, TMDIChild* pTargetSlave,
                                  const String& strTargetId) {
  // The ends are marked independently: if one slave is not found, the other's port is still
  // marked, with an empty text for the missing end. A value is copied only when both are there.
  if (pSourceSlave != nullptr) pSourceSlave->bSetPortRouted(strSourceId, true, strRouteText(pTargetSlave, strTargetId));
  if (pTargetSlave == nullptr) return;
  pTargetSlave->bSetPortRouted(strTargetId, true, strRouteText(pSourceSlave, strSourceId));
  if (pSourceSlave == nullptr) return;
  // The value has to be set before the outputs are latched below, or the latch would take the
  // target's old value and the next write would send that.
  pTargetSlave->vSetPortValueById(strTargetId, pSourceSlave->u32GetPortValueById(strSourceId));
  // A write carries the latched analog outputs, not the ports' values.
  const TVexonPort* pTarget = pTargetSlave->pGetPortById(strTargetId);
  if (pTarget != nullptr && pTarget->u8Kind == TVexonPort::KIND_ANALOG) pTargetSlave->vLatchAnalogOutputs();
}

void TRouteListEditor::vWriteSoon(TMDIChild* pSlave) {
  const TComPortConnection* pConnection = pSlave->pGetCommPortConnection();
  // vSetSending alone would leave a Manual slave's buttons disabled with no
  // poll ever to carry the write.
  if (pSlave->u8GetUpdateMode() == 1 && pConnection != nullptr && pConnection->bGetConnected()) {
    pSlave->vSendRequest(TMDIChild::REQUEST_WRITE);
  } else {
    pSlave->vSetSending(1);
  }
}

void TRouteListEditor::vOnRouteAdded(TVexonRouteObject* pRoute) {
  // The IDs are copied out of the route because they are needed again after the dialog, to look up
  // the slave and to remove the route.
  const String strSourceId = pRoute->strGetSourcePortId();
  const String strTargetId = pRoute->strGetTargetPortId();
  TMDIChild* pTargetSlave = pFindSlaveOfPort(strTargetId);
  // Done during a restore as well, so the ports of restored routes are marked and the target has
  // the source's value; the write and the dialog are left out then.
  vJoinPorts(pFindSlaveOfPort(strSourceId), strSourceId, pTargetSlave, strTargetId);
  if (Loading == 0 && pTargetSlave != nullptr && pTargetSlave->u8GetRemote() == 0) {
    TComPortConnection* pConnection = pTargetSlave->pGetCommPortConnection();
    if (pConnection != nullptr && pConnection->bGetConnected()) {
      pTargetSlave->vSendRequest(TMDIChild::REQUEST_WRITE);
    } else {
      // A target slave without a connection object counts as not opened and goes the way of a
      // cancelled dialog.
      const bool bOpened = pConnection != nullptr && pConnection->pGetCommPort()->OpenDialog();
      // The dialog's loop may have closed the window: look it up again.
      pTargetSlave = pFindSlaveOfPort(strTargetId);
      if (bOpened && pTargetSlave != nullptr) {
        vWriteSoon(pTargetSlave);
      } else if (!bOpened) {
        NorvaBase::vShowInfoMessage("No port open! Route creation canceled!");
        // The marks and the value were already set above, so the route is not simply dropped here
        // but removed through the list, by its target, which has one route at most.
        if (RouteList != nullptr) RouteList->vRemoveRouteOfPort(strTargetId, 1);
      }
    }
  }
  // A workspace's routes fill the grid once, when all are restored.
  if (Loading == 0) vUpdateGrid();
}

void TRouteListEditor::vOnRouteRemoved(TVexonRouteObject* pRoute) {
  if (SlaveList == nullptr) return;
  const String strTargetId = pRoute->strGetTargetPortId();
  // A target has no other route to fall back on, so its mark is simply cleared; the source needs
  // the search in vUpdateSourceMark.
  if (TMDIChild* pTargetSlave = pFindSlaveOfPort(strTargetId)) pTargetSlave->bSetPortRouted(strTargetId, false, "");
  vUpdateSourceMark(pRoute->strGetSourcePortId(), pRoute);
}

void TRouteListEditor::vOnRouteReplaced(TVexonRouteObject* pOldRoute, TVexonRouteObject* pNewRoute) {
  const String strOldTargetId = pOldRoute->strGetTargetPortId();
  // The old ends are released before the new ones are joined. If the edit kept the target or the
  // source, the other order would clear the mark just set for the new route.
  if (TMDIChild* pOldTargetSlave = pFindSlaveOfPort(strOldTargetId)) {
    pOldTargetSlave->bSetPortRouted(strOldTargetId, false, "");
  }
  vUpdateSourceMark(pOldRoute->strGetSourcePortId(), pOldRoute);
  const String strSourceId = pNewRoute->strGetSourcePortId();
  const String strTargetId = pNewRoute->strGetTargetPortId();
  TMDIChild* pTargetSlave = pFindSlaveOfPort(strTargetId);
  vJoinPorts(pFindSlaveOfPort(strSourceId), strSourceId, pTargetSlave, strTargetId);
  // Unlike a new route, a replaced one opens no dialog: without a connection the write is only
  // marked by vWriteSoon.
  if (pTargetSlave != nullptr && pTargetSlave->u8GetRemote() == 0) vWriteSoon(pTargetSlave);
}

// ---- Forwarding -----------------------------------------------------------------

void TRouteListEditor::vOnForwardRoutedValues(TVexonPortList* pPorts) {
  if (pPorts == nullptr) return;
  // Collects slave IDs over the whole batch before anything is sent: two changed inputs that feed
  // outputs of one slave cause one write, which carries both values.
  TTouchedSlaves touched;
  for (std::uint32_t i = 0; i < pPorts->u32GetCount(); ++i) vForwardPort(pPorts->pGetPort(i), touched);
  vSendTouchedSlaves(touched);
}

void TRouteListEditor::vForwardPort(TVexonPort* pSourcePort, TTouchedSlaves& touched) {
  if (pSourcePort == nullptr) return;
  TVexonPortList targets("Targets");
  // The list is local and refers to the targets' ports; owning them would delete them when the
  // function returns.
  targets.vSetOwnsObjects(false);
  vCollectTargets(pSourcePort, &targets);
  for (std::uint32_t i = 0; i < targets.u32GetCount(); ++i) {
    TVexonPort* pTarget = targets.pGetPort(i);
    // Set on remote slaves' ports too; vSendTouchedSlaves leaves those out when it comes to
    // writing.
    pTarget->vSetValue(pSourcePort->u32GetPortValue());
    const String strSlaveId = pTarget->strGetSlaveId();
    TMDIChild* pSlave = pFindSlave(strSlaveId);
    if (pSlave == nullptr) continue;
    // The write carries the latched analog outputs, not the ports' values.
    if (pTarget->u8Kind == TVexonPort::KIND_ANALOG) pSlave->vLatchAnalogOutputs();
    // IDs are kept instead of pointers, since a slave may be gone by the time its write is due.
    if (std::find(touched.begin(), touched.end(), strSlaveId) == touched.end()) touched.push_back(strSlaveId);
  }
}

void TRouteListEditor::vCollectTargets(const TVexonPort* pSourcePort, TVexonPortList* pTargets) const {
  if (RouteList == nullptr) return;
  for (const TVexonRouteObject* pRoute : RouteList->GetRoutesOfSource(pSourcePort->strId)) {
    // A route whose target is not resolved is left out, so vForwardPort can use each port without
    // a null check.
    if (pRoute->pGetTargetPort() != nullptr) pTargets->vAddPort(pRoute->pGetTargetPort(), pRoute->strGetTargetPortId());
  }
}

void TRouteListEditor::vSendTouchedSlaves(const TTouchedSlaves& touched) {
  for (const String& strSlaveId : touched) {
    // Looked up at each step: an earlier write's boxes may have closed it.
    TMDIChild* pSlave = pFindSlave(strSlaveId);
    // A slave that is gone or remote is passed over and the rest are still written.
    if (pSlave == nullptr || pSlave->u8GetRemote() != 0) continue;
    pSlave->vSendRequest(TMDIChild::REQUEST_WRITE);
    // Again: the write's own boxes may have closed it.
    if (TMDIChild* pWritten = pFindSlave(strSlaveId)) pWritten->vBroadcastSlaveUpdate();
  }
}

// ---- Workspace ------------------------------------------------------------------

void TRouteListEditor::vSaveToNode(TXMLNode* pNode) const {
  pNode->AddAttribute("TOP", NorvaBase::strIntToText(Top()));
  pNode->AddAttribute("LEFT", NorvaBase::strIntToText(Left()));
  pNode->AddAttribute("WIDTH", NorvaBase::strIntToText(Width()));
  pNode->AddAttribute("HEIGHT", NorvaBase::strIntToText(Height()));
  pNode->AddAttribute("VISIBLE", Visible() ? "1" : "0");
  // The node is written even without routes, so an empty list is stored as an empty ROUTE_LIST.
  TXMLNode* pRoutes = pNode->AddNode("ROUTE_LIST");
  for (std::uint32_t i = 0; i < u32RouteCount(); ++i) {
    const TVexonRouteObject* pRoute = RouteList->pGetRoute(i);
    TXMLNode* pRouteNode = pRoutes->AddNode("ROUTE");
    // Only the port IDs are stored; vAddRouteByIds finds the ports again from them, so
    // descriptions may change between saving and loading.
    pRouteNode->AddAttribute("SOURCE_PORT_ID", pRoute->strGetSourcePortId());
    pRouteNode->AddAttribute("TARGET_PORT_ID", pRoute->strGetTargetPortId());
  }
}

void TRouteListEditor::vLoadFromNode(TXMLNode* pNode, std::uint8_t u8Loading) {
  if (pNode == nullptr) return;
  // Back to 0 however the restore ends.
  struct TLoadingGuard {
    // A reference to Loading itself: the destructor resets it on the early return and on an
    // exception too. Left set, it would keep later routes from being written and shown.
    std::uint8_t& u8Flag;
    ~TLoadingGuard() { u8Flag = 0; }
  } guard{Loading};
  Loading = u8Loading;
  // The present visibility is the default, so a node without VISIBLE leaves the window shown or
  // hidden as it is.
  vRestoreWindowPlace(*this, pNode, pNode->i32GetAttributeInt("VISIBLE", Visible() ? 1 : 0) != 0);
  TXMLNode* pRoutes = pNode->GetNode("ROUTE_LIST", false);
  if (pRoutes == nullptr) return;
  // The slaves must be restored before this loop, because a route whose ports cannot be found is
  // dropped without a message. Routes already in the list are kept.
  for (std::uint32_t i = 0; i < pRoutes->u32GetNodeCount(); ++i) {
    const TXMLNode* pRoute = pRoutes->pGetNode(i);
    vAddRouteByIds(pRoute->strGetAttributeValue("SOURCE_PORT_ID", ""),
                   pRoute->strGetAttributeValue("TARGET_PORT_ID", ""));
  }
  vUpdateGrid();
}

bool TRouteListEditor::bTargetHasRoute(const String& strTargetId) const {
  // Goes by the ID and not the port pointer, so a route with an unresolved target still counts as
  // holding it.
  for (std::uint32_t i = 0; i < u32RouteCount(); ++i) {
    if (RouteList->pGetRoute(i)->strGetTargetPortId() == strTargetId) return true;
  }
  return false;
}

void TRouteListEditor::vAddRouteByIds(const String& strSourceId, const String& strTargetId) {
  if (RouteList == nullptr) return;
  // The first eight characters of a port ID are the key of its slave. A shorter ID is looked up as
  // it stands, since substr from 0 does not throw.
  const TMDIChild* pSourceSlave = pFindSlave(strSourceId.substr(0, 8));
  const TMDIChild* pTargetSlave = pFindSlave(strTargetId.substr(0, 8));
  TVexonPort* pSource = pSourceSlave != nullptr ? pSourceSlave->pGetPortById(strSourceId) : nullptr;
  TVexonPort* pTarget = pTargetSlave != nullptr ? pTargetSlave->pGetPortById(strTargetId) : nullptr;
  // A target takes one route; a stored pair the editor would refuse is not restored either.
  if (pSource == nullptr || pTarget == nullptr || !bCanRoute(pSource, pTarget) || bTargetHasRoute(strTargetId)) {
    return;
  }
  // From here the route takes the same way as one entered by hand; Loading is what keeps
  // vOnRouteAdded from writing or asking for a port.
  RouteList->vAddRoute(pSource, pTarget);
}
