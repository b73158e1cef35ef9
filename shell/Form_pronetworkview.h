// TProNetworkView: the operator's window on the Vod Odavovi: it opens and
// closes this PC's server, connects to another PC, pings the connected PCs,
// and shows the connections (TProNetworkConnectionListView), the comm
// stack's log and the network as a diagram.
#pragma once

#include <cstdint>
#include <functional>

#include "comm/Tnetport.h"
#include "components/Drawpanel.h"
#include "components/Led.h"
#include "platform/Bars.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Frames.h"
#include "platform/Grids.h"
#include "platform/ImgList.h"

class TBasicLog;
class TCommStack;
class THelpFileHandler;
class TXMLFile;
class TXMLNode;

// The grid of the net port's connections with a 500 ms refresh that also
// counts each connection's recent activity down, and a colour legend.
// Changes of the list are drawn in bursts: a storm of strangers adds and
// drops thousands of connections a second, and redrawing the whole grid
// for each took most of the GUI thread.
// GUI thread only. The connection list is lent (null until bound); the
// connection threads change it and its counters, so every paint reads it
// afresh and tolerates a row that has gone meanwhile.
class TProNetworkConnectionListView : public TFrame {
 public:
  static constexpr int COLUMN_COUNT = 7;

  explicit TProNetworkConnectionListView(TComponent* owner);

  // "0"; 1..2048 in decimal; above, the count in K, M or G with " K", " M"
  // or " G", the quotient's text cut to 6 characters (and a separator left
  // at its end dropped); above 4293918720 ">" and the G text of that bound.
  static String strFormatByteCount(std::uint32_t u32Count);
  // The text of a connection's cell in column 0..6; "" for other columns.
  static String strGetCellText(const TNetPortConnection& connection, int iColumn);

  static constexpr std::uint32_t CHANGE_DELAY_MS = 100;

  // Binds the list (null unbinds) and lays the grid out for it. The list's
  // owner reports its changes through vOnConnectionListChanged.
  void vSetConnectionList(TNetPortConnectionList* pConnections);
  // Starts ChangeDelay unless it runs: when it ends, the grid is re-laid
  // for the list as it is then and OnChange fires, once for every change
  // meanwhile. A connection that came and went in between is never drawn.
  void vOnConnectionListChanged();
  void vStartUpdate() { LayoutUpdate->SetEnabled(true); }
  void vStopUpdate() { LayoutUpdate->SetEnabled(false); }
  // Columns share the width, one row per connection under the header.
  void vUpdateLayout();
  // The legend lamp of the connection's state: Closed, else Open - Active
  // while the activity count runs, else Open - Idle. Its colour is the row's.
  const TLed* pGetStateLegend(const TNetPortConnection& connection) const;
  TColor tdGetRowColor(const TNetPortConnection& connection) const {
    return pGetStateLegend(connection)->tdGetOFFColor();
  }

  TDrawGrid* ConnectionListGrid;
  TTimer* LayoutUpdate;
  TTimer* ChangeDelay;
  TToolBar* LegendBar;
  TLed* OpenIdleLed;
  TLed* OpenActiveLed;
  TLed* ClosedLed;
  std::function<void()> OnChange;

  void ConnectionListGridDrawCell(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State);
  // What a cell shows: the column titles in row 0, a connection's texts below.
  String strCellText(int iColumn, int iRow) const;
  void FrameResize(TObject* Sender);
  void LayoutUpdateTimer(TObject* Sender);
  void ChangeDelayTimer(TObject* Sender);

 private:

  TNetPortConnectionList* m_pConnections = nullptr;
};

// One instance, created at start-up, living until exit; GUI thread only.
// Nothing it is given is owned: the settings tree, the comm stack with its
// log, the help file handler and the net port are lent. The net port's
// connection-list and server-info events are bound to the view while the
// port is attached; vSetNetPort(nullptr) detaches it, which the owner does
// before the port goes. Destroying the view closes a port still attached.
class TProNetworkView : public TForm {
 public:
  inline static const String VERSION_TEXT = "v1.21.1";

  explicit TProNetworkView(TComponent* owner);
  ~TProNetworkView() override;

  void vSetSettingsTree(TXMLFile* pTree) { m_pSettingsTree = pTree; }
  // The stack makes the pings and takes the log lines; the log it writes to
  // is shown on the "Connection Log" page.
  void vSetCommStack(TCommStack* pCommStack);
  void vSetHelpFileHandler(THelpFileHandler* pHandler) { m_pHelpFileHandler = pHandler; }
  void vSetNetPort(TNetPort* pNetPort);

  // PRO_NETWORK of the settings tree (created when missing): AUTO_POPUP
  // (default "1"; any integer but 0 is on, a text that is no integer is
  // off) and LAST_REMOTE_ADDRESS (default "").
  void vLoadSettings();
  // Adds LAST_REMOTE_ADDRESS to the PRO_NETWORK node of the settings tree
  // or of a workspace.
  void vSaveSettings(TXMLNode* pNode) const;
  // A workspace's PRO_NETWORK node carries nothing to read.
  void vUpdate(TXMLNode*) {}
  void vStartUpdate();
  void vStopUpdate();
  // Icons for this PC and every PC whose server info arrived, links by
  // connection direction, the local label after the server's state.
  void vUpdateMapView();
  // A connection reported its peer's server information.
  void vOnNetPortChanged();
  // A connection came or went: the map follows, and the window comes up
  // while auto pop-up is on.
  void vOnConnectionListChanged();

  String strGetLastRemoteAddress() const { return m_strLastRemoteAddress; }
  bool bGetAutoPopup() const { return m_bAutoPopup; }

  TToolBar* ToolBar;
  TToolButton* OpenServerButton;
  TToolButton* CloseServerButton;
  TToolButton* ConnectButton;
  TToolButton* ClearClosedButton;
  TToolButton* PingButton;
  TLed* HelpLed;
  TToolBar* ConnectionBar;
  TLed* ConnectionLed;
  TPageControl* PageControl;
  TTabSheet* ConnectionListSheet;
  TTabSheet* ConnectionLogSheet;
  TTabSheet* NetworkMapSheet;
  TProNetworkConnectionListView* ConnectionListView;
  TStringGrid* NetworkLogGrid;
  TDrawPanel* MapView;
  TImageList* MapIconList;
  TTimer* LayoutUpdate;

  void FormShow(TObject* Sender);
  void FormResize(TObject* Sender);
  void PageControlResize(TObject* Sender);
  void OpenServerButtonClick(TObject* Sender);
  void CloseServerButtonClick(TObject* Sender);
  void ConnectButtonClick(TObject* Sender);
  void ClearClosedButtonClick(TObject* Sender);
  void PingButtonClick(TObject* Sender);
  void LayoutUpdateTimer(TObject* Sender);
  void NetworkLogGridDrawCell(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State);
  void HelpLedLedClick(TObject* Sender);

 private:
  TToolButton* pAddToolButton(const String& strCaption, const String& strHint);
  // The comm stack's log; null without a stack.
  TBasicLog* pGetLog() const;
  void vBindNetPort(bool bBind);
  void vAddLog(const String& strText);
  String strGetLocalLabel() const;

  TXMLFile* m_pSettingsTree = nullptr;
  TNetPort* m_pNetPort = nullptr;
  TNetPortConnectionList* m_pConnections = nullptr;
  TCommStack* m_pCommStack = nullptr;
  THelpFileHandler* m_pHelpFileHandler = nullptr;
  String m_strLastRemoteAddress;
  bool m_bAutoPopup = true;
};

// The one instance, created at start-up.
extern TProNetworkView* ProNetworkView;
