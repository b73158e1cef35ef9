// TRouteListEditor: the window that creates, edits, deletes and exports the
// routes between slave ports, and the object that carries out every route
// change on the slave windows: the route list's four callbacks are its
// members, so routes forward values whether the window is shown or not.
#pragma once

#include <cstdint>
#include <vector>

#include "comm/Tvexonport.h"
#include "foundation/DynamicList.h"
#include "platform/Bars.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"

class TMDIChild;
class TVexonRouteObject;
class TVexonRouteObjectList;
class TXMLNode;

// Ownership: the route list and the slave window list are the main window's,
// lent for the window's life (the editor never touches them once the main
// window is gone). SourcePorts and TargetPorts point at ports of the slave
// windows and do not own them; vRefresh rebuilds them whenever the slave
// windows change, before a port they name can be used.
// Threads: GUI thread only; forwarding runs inside a slave window's answer.
// Bad input: refusals are shown in boxes and change nothing; a workspace
// route naming a missing slave or port, a pair that cannot be routed or a
// target that already has a route is skipped; a missing or non-numeric
// geometry value keeps the window's own.
class TRouteListEditor : public TForm {
 public:
  explicit TRouteListEditor(TComponent* owner);
  ~TRouteListEditor() override;

  TStringGrid* RouteListGrid;
  TPanel* ButtonPanel;
  TButton* AddNewRouteButton;
  TButton* EditRouteButton;
  TButton* DeleteRouteButton;
  TSplitter* Splitter1;
  TButton* ClearButton;
  TButton* SaveTextButton;
  TSplitter* Splitter2;
  TButton* CloseButton;
  TButton* OkButton;
  TButton* CancelButton;
  TComboBox* SourcePortList;
  TComboBox* TargetPortList;
  TSaveDialog* SaveDialog;
  TStatusBar* StatusBar1;

  TVexonRouteObjectList* RouteList = nullptr;
  TDynamicList<TMDIChild>* SlaveList = nullptr;
  // Index i is item i of SourcePortList (TargetPortList).
  TVexonPortList SourcePorts{"SourcePorts"};
  TVexonPortList TargetPorts{"TargetPorts"};
  // The grid row last chosen by the mouse or the keys; data rows count from 1.
  std::int32_t SelectedRow = 0;
  // 1 while an existing route is being changed.
  std::uint8_t Editing = 0;
  // 1 while routes are restored from a workspace: nothing is written and no
  // dialog opens.
  std::uint8_t Loading = 0;

  void vSetSlaveList(TDynamicList<TMDIChild>* pSlaveList) { SlaveList = pSlaveList; }
  // Stores the list and binds its four callbacks to this window.
  void vSetRouteList(TVexonRouteObjectList* pRouteList);

  // The slave windows or their list changed: the offered ports and the grid
  // are built again; a route being entered is given up, since the ports it
  // offered may be gone.
  void vRefresh();
  void vBuildPortLists();
  void vUpdateGrid();

  // The workspace section ROUTE_LIST_EDITOR. vLoadFromNode runs after the
  // slave windows of the workspace exist; with u8Loading 1 the restored
  // routes mark and copy but neither write nor open a port.
  void vSaveToNode(TXMLNode* pNode) const;
  void vLoadFromNode(TXMLNode* pNode, std::uint8_t u8Loading);

  // ---- The route list's callbacks
  void vOnRouteAdded(TVexonRouteObject* pRoute);
  void vOnRouteRemoved(TVexonRouteObject* pRoute);
  void vOnRouteReplaced(TVexonRouteObject* pOldRoute, TVexonRouteObject* pNewRoute);
  // One answer's forwarding: every value is copied first (handed-list order,
  // then route order), then each touched local slave is written once, in the
  // order it was first touched.
  void vOnForwardRoutedValues(TVexonPortList* pPorts);

  // SLAVE_IDs of the slaves given a value, in first-touch order. Held by ID:
  // a write may open boxes whose nested loop closes windows.
  using TTouchedSlaves = std::vector<String>;
  void vForwardPort(TVexonPort* pSourcePort, TTouchedSlaves& touched);
  void vCollectTargets(const TVexonPort* pSourcePort, TVexonPortList* pTargets) const;
  void vSendTouchedSlaves(const TTouchedSlaves& touched);

  // ---- Event handlers
  void FormShow(TObject* Sender);
  void FormResize(TObject* Sender);
  void AddNewRouteButtonClick(TObject* Sender);
  void EditRouteButtonClick(TObject* Sender);
  void DeleteRouteButtonClick(TObject* Sender);
  void ClearButtonClick(TObject* Sender);
  void SaveTextButtonClick(TObject* Sender);
  void CloseButtonClick(TObject* Sender);
  void OkButtonClick(TObject* Sender);
  void CancelButtonClick(TObject* Sender);
  void RouteListGridMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  // The row whose cells the combo boxes cover while a route is entered; 0
  // while browsing.
  std::int32_t i32GetEntryRow() const { return m_i32EntryRow; }

 private:
  bool bHasSlaves() const;
  std::uint32_t u32RouteCount() const;
  // The first slave window whose modules hold the port ID, or null.
  TMDIChild* pFindSlaveOfPort(const String& strPortId) const;
  // The window listed under the SLAVE_ID, or null.
  TMDIChild* pFindSlave(const String& strSlaveId) const;
  // Marks the source routed with a remaining route's target as its text, or
  // unmarks it when pLeaving was its only route.
  void vUpdateSourceMark(const String& strSourceId, const TVexonRouteObject* pLeaving);
  // Marks both ends and copies the source value into the target.
  void vJoinPorts(TMDIChild* pSourceSlave, const String& strSourceId, TMDIChild* pTargetSlave,
                  const String& strTargetId);
  // A Manual slave on an open slot is written now; any other waits for its
  // next poll to carry the write.
  void vWriteSoon(TMDIChild* pSlave);
  void vAddRouteByIds(const String& strSourceId, const String& strTargetId);
  bool bTargetHasRoute(const String& strTargetId) const;
  // Browsing (false) or entering (true): which buttons and boxes show.
  void vSetEntering(bool bEntering);
  void vPlaceComboBoxes();

  std::int32_t m_i32EntryRow = 0;
};

// The one instance, created at start-up.
extern TRouteListEditor* RouteListEditor;
