/*
 * Turns the operator's clicks into calls on the net port and shows the port's state as a grid of
 * connections, a log page and a map. A change of the connection list first passes the frame's
 * delay timer, which lays the grid out again and then has the form redraw the map and, with auto
 * pop-up on, show itself; a peer's server info goes straight to the map. Two 500 ms timers,
 * started and stopped together by vStartUpdate and vStopUpdate, refresh the colours, buttons, log
 * and map in between. The settings tree must be set before vLoadSettings, which otherwise leaves
 * the defaults.
 */
#include "shell/Form_pronetworkview.h"

#include <charconv>

#include "comm/Tcommstack.h"
#include "components/Listgrid.h"
#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"
#include "foundation/Tbasiclog.h"
#include "foundation/Tbasiclogitem.h"
#include "foundation/Thelpfilehandler.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmllines.h"
#include "foundation/Txmlnode.h"
#include "platform/Accessibility.h"
#include "platform/StdCtrls.h"
#include "shell/Form_commstackview.h"
#include "shell/Toolwindowparts.h"

// Null until it is assigned from outside: the constructor does not set it.
TProNetworkView* ProNetworkView = nullptr;

namespace {

// The units are binary: 1024, its square and its cube.
constexpr std::uint32_t KILO = 1024;
constexpr std::uint32_t MEGA = 1048576;
constexpr std::uint32_t GIGA = 1073741824;
// Four times GIGA less one MEGA, the largest count that is still written out as its own quotient.
constexpr std::uint32_t TOP_COUNT = 4293918720U;
constexpr std::size_t QUOTIENT_CHARACTERS = 6;
constexpr int ICON_SIZE = 32;

// All digits of the quotient with the system's separator, cut to six
// characters; a separator left at the end goes too.
String strQuotientText(std::uint32_t u32Count, std::uint32_t u32Unit) {
  // The divisors are powers of two, so the quotient is exact, and without a precision to_chars
  // writes just the digits needed to read it back.
  char buffer[64];
  const double dQuotient = static_cast<double>(u32Count) / u32Unit;
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, dQuotient, std::chars_format::fixed);
  String strText(buffer, result.ptr);
  for (char& c : strText) {
    // to_chars ignores the locale and writes a point, so the system's separator is put in
    // afterwards.
    if (c == '.') c = DecimalSeparator.load();
  }
  // Digits are cut, not rounded: 3000 / 1024 = 2.9296875 becomes "2.9296". The separator counts as
  // one of the six characters.
  if (strText.size() > QUOTIENT_CHARACTERS) strText.resize(QUOTIENT_CHARACTERS);
  if (!strText.empty() && strText.back() == DecimalSeparator.load()) strText.pop_back();
  return strText;
}

// A PC on the map: a screen on a foot.
void vAddComputerImage(TImageList* pList) {
  // The bitmap takes the list's size while the drawing is laid out for ICON_SIZE, so the list must
  // have been set to that size before this call.
  TBitmap bitmap;
  bitmap.SetSize(pList->Width(), pList->Height());
  TCanvas* pCanvas = bitmap.Canvas();
  pCanvas->Brush.SetColor(clWhite);
  pCanvas->FillRect(TRect(0, 0, ICON_SIZE, ICON_SIZE));
  pCanvas->Pen.SetColor(clBlack);
  pCanvas->Brush.SetColor(clNavy);
  // For 32 pixels the screen spans 3 to 29 across and 3 to 22 down; the foot begins at 22 and its
  // base at 27, so the three parts touch.
  pCanvas->Rectangle(TRect(3, 3, ICON_SIZE - 3, ICON_SIZE - 10));
  pCanvas->Brush.SetColor(clGray);
  pCanvas->Rectangle(TRect(12, ICON_SIZE - 10, ICON_SIZE - 12, ICON_SIZE - 5));
  pCanvas->Rectangle(TRect(7, ICON_SIZE - 5, ICON_SIZE - 7, ICON_SIZE - 2));
  pList->Add(&bitmap);
}

}  // namespace

// ---- TProNetworkConnectionListView ----

TProNetworkConnectionListView::TProNetworkConnectionListView(TComponent* owner)
    : TFrame(owner),
      ConnectionListGrid(new TDrawGrid(this)),
      LayoutUpdate(new TTimer(this)),
      ChangeDelay(new TTimer(this)),
      LegendBar(new TToolBar(this)) {
  LegendBar->SetParent(this);
  LegendBar->SetAlign(alBottom);
  // The lamps are more than a legend: tdGetRowColor reads a row's colour back from them, so a
  // colour changed here changes the rows with it.
  OpenIdleLed = pNewLegendLed(this, LegendBar, " Open - Idle        ", RGB(200, 255, 200), lsRectangle);
  OpenActiveLed = pNewLegendLed(this, LegendBar, " Open - Active        ", RGB(200, 180, 255), lsRectangle);
  ClosedLed = pNewLegendLed(this, LegendBar, " Closed        ", RGB(255, 200, 200), lsRectangle);

  vSetUpListGrid(ConnectionListGrid, this);
  // Without fixed rows the header is row 0, which must show from the start.
  ConnectionListGrid->SetTopRow(0);
  vSetAccessibleRole(ConnectionListGrid, arTable);
  ConnectionListGrid->OnDrawCell = [this](TObject* sender, int col, int row, const TRect& rect,
                                          TGridDrawState state) {
    ConnectionListGridDrawCell(sender, col, row, rect, state);
  };
  // The painted cells take their text from strCellText too, so what is read out and what is drawn
  // agree.
  ConnectionListGrid->OnGetCellText = [this](int col, int row) { return strCellText(col, row); };
  // A row's colour is its connection's state: a reader hears it by the
  // legend's name.
  ConnectionListGrid->OnGetRowDescription = [this](int row) {
    // The test for row 1 comes first because the header's row 0 would turn into a huge unsigned
    // index when 1 is taken off.
    const TNetPortConnection* pConnection =
        row >= 1 && m_pConnections != nullptr ? m_pConnections->pGetItem(static_cast<std::uint32_t>(row - 1)) : nullptr;
    return pConnection != nullptr ? strAccessibleName(pGetStateLegend(*pConnection)) : String();
  };
  ConnectionListGrid->OnResize = [this](TObject* sender) { FrameResize(sender); };

  LayoutUpdate->SetInterval(500);
  // Stays off until vStartUpdate; until then the activity counts are not run down by this frame.
  LayoutUpdate->SetEnabled(false);
  LayoutUpdate->OnTimer = [this](TObject* sender) { LayoutUpdateTimer(sender); };
  ChangeDelay->SetInterval(CHANGE_DELAY_MS);
  ChangeDelay->SetEnabled(false);
  ChangeDelay->OnTimer = [this](TObject* sender) { ChangeDelayTimer(sender); };
  // Gives the grid its columns, a header row and one blank row before a list is bound.
  vUpdateLayout();
}

String TProNetworkConnectionListView::strFormatByteCount(std::uint32_t u32Count) {
  if (u32Count <= 2 * KILO) return IntToStr(static_cast<std::int64_t>(u32Count));
  // A unit takes over only above twice its size, so a shown quotient is greater than 2: 2048 stays
  // "2048", while 2049 / 1024 = 2.0009765625 reads "2.0009 K" with a point as separator.
  if (u32Count <= 2 * MEGA) return strQuotientText(u32Count, KILO) + " K";
  if (u32Count <= 2U * GIGA) return strQuotientText(u32Count, MEGA) + " M";
  if (u32Count <= TOP_COUNT) return strQuotientText(u32Count, GIGA) + " G";
  // Counts past the bound share one text: 4293918720 / 1073741824 = 3.9990234375 gives ">3.9990
  // G".
  return ">" + strQuotientText(TOP_COUNT, GIGA) + " G";
}

String TProNetworkConnectionListView::strGetCellText(const TNetPortConnection& connection, int iColumn) {
  switch (iColumn) {
    case 0:
      return connection.strGetName();
    case 1:
      return connection.strGetRemoteAddress();
    case 2:
      return connection.strGetLocalPort();
    case 3:
      return connection.strGetRemotePort();
    case 4:
      return strFormatByteCount(connection.u32GetBytesSent());
    case 5:
      return strFormatByteCount(connection.u32GetBytesReceived());
    case 6:
      return strFormatByteCount(connection.u32GetPendingBytes());
    default:
      return "";
  }
}

void TProNetworkConnectionListView::vSetConnectionList(TNetPortConnectionList* pConnections) {
  // Only the pointer is kept, so the list must outlive the binding or be unbound with null first.
  m_pConnections = pConnections;
  // Laid out for the new list now: a change of the old one is past.
  ChangeDelay->SetEnabled(false);
  vUpdateLayout();
}

void TProNetworkConnectionListView::vOnConnectionListChanged() { ChangeDelay->SetEnabled(true); }

void TProNetworkConnectionListView::ChangeDelayTimer(TObject*) {
  // The timer would repeat, so it is switched off to make it fire once. Doing this first lets a
  // change reported during the layout or OnChange start a new delay.
  ChangeDelay->SetEnabled(false);
  vUpdateLayout();
  // Called after the layout, so the listener finds the grid already matching the list.
  if (OnChange) OnChange();
}

void TProNetworkConnectionListView::vUpdateLayout() {
  ConnectionListGrid->SetColCount(COLUMN_COUNT);
  const int iWidth = ConnectionListGrid->Width();
  const int iColumnWidth = iWidth / COLUMN_COUNT;
  for (int iColumn = 1; iColumn < COLUMN_COUNT; ++iColumn) ConnectionListGrid->SetColWidths(iColumn, iColumnWidth);
  // Column 0 takes what the integer division leaves over, less 4 pixels. For a width of 902 the
  // other six get 902 / 7 = 128 each and column 0 gets 902 - 768 - 4 = 130; a very narrow grid
  // gives 0 instead of a negative width.
  ConnectionListGrid->SetColWidths(0, std::max(iWidth - (COLUMN_COUNT - 1) * iColumnWidth - 4, 0));
  const std::uint32_t u32Count = m_pConnections != nullptr ? m_pConnections->u32GetCount() : 0;
  // One row more than the connections, for the header: 3 connections make 4 rows. An empty or
  // unbound list still gets one blank row under the header.
  ConnectionListGrid->SetRowCount(u32Count == 0 ? 2 : static_cast<int>(u32Count) + 1);
  // The painted rows say nothing to a screen reader: the count does.
  vSetAccessibleText(ConnectionListGrid, "Connections", IntToStr(static_cast<std::int64_t>(u32Count)));
  ConnectionListGrid->Invalidate();
}

const TLed* TProNetworkConnectionListView::pGetStateLegend(const TNetPortConnection& connection) const {
  // Tested first, so a connection that closed with activity still counted shows as closed at once.
  if (!connection.bGetConnected()) return ClosedLed;
  if (connection.u8GetActivityCount() != 0) return OpenActiveLed;
  return OpenIdleLed;
}

void TProNetworkConnectionListView::FrameResize(TObject*) { vUpdateLayout(); }

void TProNetworkConnectionListView::LayoutUpdateTimer(TObject*) {
  if (m_pConnections != nullptr) {
    // The count is read again on each pass and the item checked for null, because the connection
    // threads may shorten the list during the loop.
    for (std::uint32_t u32Index = 0; u32Index < m_pConnections->u32GetCount(); ++u32Index) {
      TNetPortConnection* pConnection = m_pConnections->pGetItem(u32Index);
      if (pConnection != nullptr) pConnection->vDecreaseActivityCount();
    }
  }
  // A repaint is enough here, as the number of rows follows the list's changes through
  // vUpdateLayout.
  ConnectionListGrid->Invalidate();
}

String TProNetworkConnectionListView::strCellText(int iColumn, int iRow) const {
  if (iRow == 0) return iColumn >= 0 && iColumn < COLUMN_COUNT ? CONNECTION_COLUMN_TITLES[iColumn] : "";
  // Row 1 shows item 0, row 3 shows item 2. A row whose connection has gone yields an empty text.
  const TNetPortConnection* pConnection =
      m_pConnections != nullptr ? m_pConnections->pGetItem(static_cast<std::uint32_t>(iRow - 1)) : nullptr;
  return pConnection != nullptr ? strGetCellText(*pConnection, iColumn) : String();
}

void TProNetworkConnectionListView::ConnectionListGridDrawCell(TObject*, int ACol, int ARow, const TRect& Rect,
                                                               TGridDrawState) {
  // With no list bound nothing is painted, not even the header.
  if (m_pConnections == nullptr) return;
  try {
    TCanvas* pCanvas = ConnectionListGrid->Canvas();
    if (ARow == 0) {
      vSetHeaderCellLook(pCanvas);
    } else {
      // Undoes the style the header may have left on the shared canvas.
      pCanvas->Font.SetStyle(TFontStyles{});
      // The list may have shrunk since the row count was set: such a row stays blank.
      const TNetPortConnection* pConnection = m_pConnections->pGetItem(static_cast<std::uint32_t>(ARow - 1));
      if (pConnection == nullptr) return;
      const TColor tdColor = tdGetRowColor(*pConnection);
      pCanvas->Brush.SetColor(tdColor);
      // The pen gets the brush's colour so that no outline in another colour is drawn around a
      // cell.
      pCanvas->Pen.SetColor(tdColor);
    }
    // The text is looked up afresh, so a connection that went after the colour was chosen leaves a
    // coloured but empty cell.
    vPaintListCell(pCanvas, Rect, strCellText(ACol, ARow));
  } catch (...) {
    NorvaBase::vShowErrorMessage("Exception error in ProNetworkConnectionListView::ConnectionListGridDrawCell!");
  }
}

// ---- TProNetworkView ----

TProNetworkView::TProNetworkView(TComponent* owner) : TForm(owner) {
  // Also the key that HelpLedLedClick hands to the help file handler, so renaming the form changes
  // which help is asked for.
  Name = "ProNetworkView";
  SetCaption("Vod Odavovi View");
  SetFormStyle(fsStayOnTop);
  SetPosition(poMainFormCenter);
  SetClientWidth(902);
  SetClientHeight(455);

  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  ToolBar->SetShowCaptions(true);
  OpenServerButton = pAddToolButton("Open Server", "Open port to listen inbound connections");
  OpenServerButton->OnClick = [this](TObject* sender) { OpenServerButtonClick(sender); };
  CloseServerButton = pAddToolButton("Close Server", "Close all inbound and outbound connections");
  CloseServerButton->OnClick = [this](TObject* sender) { CloseServerButtonClick(sender); };
  ConnectButton = pAddToolButton("Connect To", "Open outbound connection to specified address");
  ConnectButton->OnClick = [this](TObject* sender) { ConnectButtonClick(sender); };
  ClearClosedButton = pAddToolButton("Clear Closed", "");
  ClearClosedButton->OnClick = [this](TObject* sender) { ClearClosedButtonClick(sender); };
  ClearClosedButton->SetVisible(false);
  PingButton = pAddToolButton("Ping Servers", "");
  PingButton->OnClick = [this](TObject* sender) { PingButtonClick(sender); };
  HelpLed = new TLed(this, "?", lsCircle);
  HelpLed->SetParent(ToolBar);
  HelpLed->SetBounds(0, 0, 22, 22);
  HelpLed->vSetLedTextFontColor(clWhite);
  HelpLed->vSetONColor(clLime);
  HelpLed->vSetOFFColor(clPurple);
  HelpLed->OnLedClick = [this](TObject* sender) { HelpLedLedClick(sender); };
  vSetAccessibleName(HelpLed, "Help");

  ConnectionBar = new TToolBar(this);
  ConnectionBar->SetParent(this);
  ConnectionLed = new TLed(this);
  ConnectionLed->SetParent(ConnectionBar);
  ConnectionLed->vSetLedShape(lsRectangle);
  ConnectionLed->vSetONColor(clLime);
  ConnectionLed->vSetOFFColor(clMaroon);
  ConnectionLed->SetBounds(0, 0, ClientWidth() - 2, 18);
  // Lit while the server listens.
  vSetAccessibleName(ConnectionLed, "Server");

  PageControl = new TPageControl(this);
  PageControl->SetParent(this);
  PageControl->SetAlign(alClient);
  const auto newPage = [this](const String& strCaption) {
    auto* pSheet = new TTabSheet(this);
    pSheet->SetPageControl(PageControl);
    pSheet->SetCaption(strCaption);
    return pSheet;
  };
  ConnectionListSheet = newPage("Connection List");
  ConnectionLogSheet = newPage("Connection Log");
  NetworkMapSheet = newPage("Network Map");

  ConnectionListView = new TProNetworkConnectionListView(this);
  ConnectionListView->SetParent(ConnectionListSheet);
  ConnectionListView->SetAlign(alClient);
  // Arrives through the frame's delay, so a burst of changes redraws the map and shows the window
  // once, not once for each connection.
  ConnectionListView->OnChange = [this] { vOnConnectionListChanged(); };

  NetworkLogGrid = new TStringGrid(this);
  NetworkLogGrid->SetParent(ConnectionLogSheet);
  NetworkLogGrid->SetAlign(alClient);
  // Column 0 holds date and time, column 1 the text of the log line.
  NetworkLogGrid->SetColCount(2);
  NetworkLogGrid->SetFixedCols(0);
  NetworkLogGrid->SetFixedRows(0);
  NetworkLogGrid->SetTopRow(0);
  NetworkLogGrid->SetDefaultRowHeight(18);
  NetworkLogGrid->Font.SetName("Verdana");
  NetworkLogGrid->OnDrawCell = [this](TObject* sender, int col, int row, const TRect& rect, TGridDrawState state) {
    NetworkLogGridDrawCell(sender, col, row, rect, state);
  };
  // The grid fills its page: its size is the page control's.
  NetworkLogGrid->OnResize = [this](TObject* sender) { PageControlResize(sender); };

  MapIconList = new TImageList(this);
  // Must come before vAddComputerImage, which makes its bitmap in the list's size.
  MapIconList->SetSize(ICON_SIZE, ICON_SIZE);
  vAddComputerImage(MapIconList);
  MapView = new TDrawPanel(this);
  MapView->SetParent(NetworkMapSheet);
  vSetUpMapPanel(MapView);
  MapView->IconImageList = MapIconList;

  LayoutUpdate = new TTimer(this);
  LayoutUpdate->SetInterval(500);
  // The form's own refresh, apart from the frame's timer of the same length; vStartUpdate switches
  // both on.
  LayoutUpdate->SetEnabled(false);
  LayoutUpdate->OnTimer = [this](TObject* sender) { LayoutUpdateTimer(sender); };

  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnResize = [this](TObject* sender) { FormResize(sender); };
}

TProNetworkView::~TProNetworkView() {
  LayoutUpdate->SetEnabled(false);
  ConnectionListView->vStopUpdate();
  if (m_pNetPort == nullptr) return;
  // Unbound before the port is closed, so that connections dropped by the closing are not reported
  // to a view that is being destroyed.
  vBindNetPort(false);
  try {
    // An exception that left a destructor would end the program, so a failed close is dropped
    // here.
    m_pNetPort->vClose();
  } catch (...) {
  }
}

TToolButton* TProNetworkView::pAddToolButton(const String& strCaption, const String& strHint) {
  auto* pButton = new TToolButton(this);
  pButton->SetParent(ToolBar);
  pButton->SetCaption(strCaption);
  pButton->SetHint(strHint);
  // Buttons made with an empty hint show none.
  pButton->SetShowHint(!strHint.empty());
  return pButton;
}

void TProNetworkView::vSetCommStack(TCommStack* pCommStack) { m_pCommStack = pCommStack; }

TBasicLog* TProNetworkView::pGetLog() const {
  return m_pCommStack != nullptr ? m_pCommStack->pGetLog() : nullptr;
}

void TProNetworkView::vBindNetPort(bool bBind) {
  if (bBind) {
    // List changes take the way through the frame's delay, while server info redraws the map
    // directly. The caller must have checked that m_pNetPort is not null.
    m_pNetPort->OnConnectionListChanged = [this] { ConnectionListView->vOnConnectionListChanged(); };
    m_pNetPort->OnServerInfoLoaded = [this](TNetPortConnection*) { vOnNetPortChanged(); };
  } else {
    m_pNetPort->OnConnectionListChanged = nullptr;
    m_pNetPort->OnServerInfoLoaded = nullptr;
  }
}

void TProNetworkView::vSetNetPort(TNetPort* pNetPort) {
  // The old port has to be released while its pointer is still held; otherwise its events would go
  // on calling this view. It is not closed here.
  if (m_pNetPort != nullptr) vBindNetPort(false);
  m_pNetPort = pNetPort;
  m_pConnections = pNetPort != nullptr ? pNetPort->pGetConnectionList() : nullptr;
  ConnectionListView->vSetConnectionList(m_pConnections);
  // Bound last, when the new list is already in place in the form and in the frame.
  if (m_pNetPort != nullptr) vBindNetPort(true);
}

void TProNetworkView::vLoadSettings() {
  // Without a tree the members keep their initial values: auto pop-up on and no remembered
  // address.
  if (m_pSettingsTree == nullptr) return;
  TXMLNode* pNode = m_pSettingsTree->GetNode("PRO_NETWORK", true);
  m_bAutoPopup = StrToIntDef(pNode->strGetAttributeValue("AUTO_POPUP", "1"), 0) != 0;
  m_strLastRemoteAddress = pNode->strGetAttributeValue("LAST_REMOTE_ADDRESS", "");
}

void TProNetworkView::vSaveSettings(TXMLNode* pNode) const {
  // AUTO_POPUP is not written, as the view only reads that setting and does not change it.
  if (pNode != nullptr) pNode->AddAttribute("LAST_REMOTE_ADDRESS", m_strLastRemoteAddress);
}

void TProNetworkView::vStartUpdate() {
  LayoutUpdate->SetEnabled(true);
  ConnectionListView->vStartUpdate();
}

void TProNetworkView::vStopUpdate() {
  LayoutUpdate->SetEnabled(false);
  ConnectionListView->vStopUpdate();
}

void TProNetworkView::vAddLog(const String& strText) {
  if (m_pCommStack != nullptr) m_pCommStack->vAddLog(strText);
}

String TProNetworkView::strGetLocalLabel() const {
  // Gives for example "Local[v1.21.1]@Server closed...". vUpdateMapView, the one caller, has
  // checked that a port is attached.
  const String strLocal = "Local[" + VERSION_TEXT + "]@";
  if (m_pNetPort->u8GetListenerFlag() == 0) return strLocal + "Server closed...";
  if (m_pNetPort->u32GetConnectionCount() > 0) {
    // The PC's own address is taken from the first connection; with the server open but no
    // connection the label only says that it is open.
    const TNetPortConnection* pFirst = m_pNetPort->pGetConnection(0);
    return strLocal + pFirst->strGetLocalAddress() + ":" + pFirst->strGetLocalPort();
  }
  return strLocal + "Server open...";
}

void TProNetworkView::vUpdateMapView() {
  if (m_pNetPort == nullptr) return;
  try {
    const String strLocalId = m_pNetPort->strGetProgramId();
    std::uint32_t u32Index = 0;
    // Drops the icons of peers that are no longer connected; this PC's own icon stays. A
    // connection is looked up by the local ID followed by the remote one.
    while (u32Index < MapView->u32GetIconCount()) {
      // A copy of the name, which stays valid while DelIcon removes the icon it came from.
      const String strName = MapView->GetIconObjectByIndex(u32Index)->strName;
      if (strName != strLocalId && !m_pNetPort->bHasConnection(strLocalId + strName)) {
        MapView->DelIcon(strName);
      } else {
        // Advances only past an icon that is kept: after a deletion the next icon stands at the
        // same index.
        ++u32Index;
      }
    }
    // Made without a label, which is set near the end of each pass. The icon must exist by then,
    // and keeps its place from one pass to the next.
    if (!MapView->IconExists(strLocalId)) {
      MapView->CreateIcon(strLocalId, "", Random(MapView->Width()), Random(MapView->Height()), 0);
    }
    for (std::uint32_t u32Connection = 0; u32Connection < m_pNetPort->u32GetConnectionCount(); ++u32Connection) {
      const TNetPortConnection* pConnection = m_pNetPort->pGetConnection(u32Connection);
      const String strRemoteId = pConnection->strGetRemoteId();
      // Until the peer's server info arrives its ID is unknown: no icon yet.
      if (strRemoteId == "0000" || MapView->IconExists(strRemoteId)) continue;
      // The 50 pixels taken off leave room at the right and bottom edges for the 32 pixel icon. An
      // icon already there keeps its position and label.
      MapView->CreateIcon(strRemoteId,
                          "Remote[" + pConnection->strGetSoftwareVersion() + "]@" +
                              pConnection->strGetRemoteAddress() + ":" + pConnection->strGetRemotePort(),
                          Random(MapView->Width() - 50), Random(MapView->Height() - 50), 0);
    }
    // A second loop, so that the icons made in this pass are there before links refer to them.
    for (std::uint32_t u32Connection = 0; u32Connection < m_pNetPort->u32GetConnectionCount(); ++u32Connection) {
      const TNetPortConnection* pConnection = m_pNetPort->pGetConnection(u32Connection);
      const String strRemoteId = pConnection->strGetRemoteId();
      // The link runs from the side that opened the connection: an accepted one points at this PC,
      // an opened one away from it. Two PCs connected both ways get two links.
      if (pConnection->u8GetType() == TNetPortConnection::TYPE_ACCEPTED) {
        // This method runs on each timer tick, so the check keeps the same link from being added
        // again and again.
        if (!MapView->LinkExists(strRemoteId, strLocalId)) {
          MapView->CreateLink(strRemoteId, strLocalId, strRemoteId + "->" + strLocalId);
        }
      } else if (pConnection->u8GetType() == TNetPortConnection::TYPE_OPENED) {
        if (!MapView->LinkExists(strLocalId, strRemoteId)) {
          MapView->CreateLink(strLocalId, strRemoteId, strLocalId + "->" + strRemoteId);
        }
      }
    }
    // Set on each pass, because the server may have opened or closed since the last one.
    MapView->GetIconObject(strLocalId)->strLabel = strGetLocalLabel();
    MapView->Invalidate();
  } catch (...) {
    NorvaBase::vShowErrorMessage("Exception error in ProNetworkView::vUpdateMapView!");
  }
}

void TProNetworkView::vOnNetPortChanged() { vUpdateMapView(); }

void TProNetworkView::vOnConnectionListChanged() {
  vUpdateMapView();
  if (m_bAutoPopup) Show();
}

void TProNetworkView::FormShow(TObject*) {
  PageControl->SetAlign(alClient);
  vUpdateMapView();
  // Called directly, since showing the form need not change its size and the columns still have to
  // be fitted.
  FormResize(this);
}

void TProNetworkView::FormResize(TObject*) {
  ConnectionLed->SetWidth(std::max(ConnectionBar->Width() - 2, 0));
  NetworkLogGrid->SetColWidths(0, 150);
  // What remains beside the first column's 150 pixels, less 10 to spare: a grid 900 wide gives
  // 740.
  NetworkLogGrid->SetColWidths(1, std::max(NetworkLogGrid->Width() - 160, 0));
}

void TProNetworkView::PageControlResize(TObject*) {
  NetworkLogGrid->SetDefaultColWidth(std::max(NetworkLogGrid->Width() - 30, 0));
  // Comes second because setting the default width resets the widths of the single columns, which
  // FormResize then restores.
  FormResize(this);
}

void TProNetworkView::OpenServerButtonClick(TObject*) {
  if (m_pNetPort == nullptr) return;
  m_pNetPort->vOpen();
  // Shows the new server state at once instead of at the next timer tick.
  vUpdateMapView();
  MapView->ReDrawPlane();
}

void TProNetworkView::CloseServerButtonClick(TObject*) {
  if (m_pNetPort == nullptr) return;
  try {
    m_pNetPort->vClose();
  } catch (...) {
  }
  // Also reached when closing failed, so the map shows the state the port is really in.
  vUpdateMapView();
  MapView->ReDrawPlane();
}

void TProNetworkView::ConnectButtonClick(TObject*) {
  if (m_pNetPort == nullptr) return;
  // A copy is edited: after a cancelled or refused input the remembered address is unchanged.
  String strAddress = m_strLastRemoteAddress;
  if (!NorvaBase::bInputQuery("Remote Address Input", strAddress)) return;
  // The address is remembered in the settings and workspace trees: a text
  // they could not read back is refused before anything changes.
  if (strWritableXMLText(strAddress, xtrValue) != strAddress) {
    NorvaBase::vShowErrorMessage("\"Remote Address\" cannot hold line breaks, NUL characters, \"<\" or \">\"!");
    return;
  }
  // Kept before the attempt, so an address that could not be reached is offered again next time.
  m_strLastRemoteAddress = strAddress;
  // Outgoing connections use the port number of the local server.
  const String strPort = IntToStr(static_cast<std::int64_t>(m_pNetPort->u32GetPortNumber()));
  try {
    // Inside the try block, so a server that fails to open is reported as a failed connection.
    if (m_pNetPort->u8GetListenerFlag() == 0) OpenServerButtonClick(this);
    // One connection to an address is enough: a second attempt is logged and refused before
    // anything is opened.
    if (m_pNetPort->bIsConnectedTo(strAddress)) {
      vAddLog("Failed to connect to " + strAddress + ":" + strPort);
      NorvaBase::vShowErrorMessage("Cannot open another connection to '" + strAddress + "'!");
      return;
    }
    // Logged before the call, so the attempt is on record even if opening throws.
    vAddLog("Trying to connect to " + strAddress + ":" + strPort);
    // As the port number is the local server's, the other PC must listen on the same number.
    m_pNetPort->vOpenNewConnection(strAddress, strPort);
  } catch (...) {
    vAddLog("Failed to connect to " + strAddress + ":" + strPort);
    NorvaBase::vShowErrorMessage("Failed to open connection to '" + strAddress + "'!");
  }
}

void TProNetworkView::ClearClosedButtonClick(TObject*) {
  if (m_pNetPort == nullptr) return;
  try {
    m_pNetPort->vRemoveClosedConnections();
  } catch (...) {
  }
}

void TProNetworkView::PingButtonClick(TObject*) {
  if (m_pNetPort == nullptr || m_pCommStack == nullptr) return;
  // One ping for each live connection, so a PC connected both ways gets two.
  for (std::uint32_t u32Index = 0; u32Index < m_pNetPort->u32GetConnectionCount(); ++u32Index) {
    const TNetPortConnection* pConnection = m_pNetPort->pGetConnection(u32Index);
    if (!pConnection->bGetConnected()) continue;
    const String strAddress = pConnection->strGetRemoteAddress();
    // The packet is filled in completely before vSend; it is not touched afterwards.
    TCommStackPacket* pPing = m_pCommStack->pNewPacket();
    pPing->strTypeName = "ServerPing";
    pPing->strDescription = "Ping to " + strAddress;
    pPing->strAddress = strAddress;
    pPing->vSend();
  }
}

void TProNetworkView::LayoutUpdateTimer(TObject*) {
  if (m_pNetPort != nullptr) {
    // With the server open the lamp is yellow while nobody is connected and lime from the first
    // connection on; with it closed the lamp shows maroon whichever was chosen.
    ConnectionLed->vSetONColor(m_pNetPort->u32GetConnectionCount() == 0 ? clYellow : clLime);
    ConnectionLed->vSetLedState(m_pNetPort->u8GetListenerFlag() == 1);
    // The button pressed gives way to its counterpart, which takes the focus
    // on: it would wait on the window until the server changed back.
    TToolButton* pFocused = OpenServerButton->Focused() ? OpenServerButton
                            : CloseServerButton->Focused() ? CloseServerButton
                                                           : nullptr;
    // The focused button was noted before this, since a disabled button may lose the focus. Both
    // states are set before the focus moves, so the counterpart is already enabled when it
    // receives it.
    OpenServerButton->SetEnabled(m_pNetPort->u8GetListenerFlag() == 0);
    CloseServerButton->SetEnabled(m_pNetPort->u8GetListenerFlag() == 1);
    if (pFocused != nullptr && !pFocused->Enabled()) {
      (pFocused == OpenServerButton ? CloseServerButton : OpenServerButton)->SetFocus();
    }
  }
  TBasicLog* pLog = pGetLog();
  const std::uint32_t u32Lines = pLog != nullptr ? pLog->u32GetCount() : 0;
  // An empty log or a missing stack still leaves one row, which the draw handler keeps blank.
  NetworkLogGrid->SetRowCount(static_cast<int>(std::max<std::uint32_t>(u32Lines, 1)));
  NetworkLogGrid->Invalidate();
  // Also polled here, so a server that opens or closes without an event still gets its label
  // updated.
  vUpdateMapView();
}

void TProNetworkView::NetworkLogGridDrawCell(TObject*, int ACol, int ARow, const TRect& Rect, TGridDrawState) {
  TBasicLog* pLog = pGetLog();
  // The sign is tested before the cast, which would turn a negative row into a huge index.
  if (pLog == nullptr || ARow < 0) return;
  const TBasicLogItem* pLine = pLog->pGetItem(static_cast<std::uint32_t>(ARow));
  // The log may hold fewer lines than the grid has rows, as the row count is only brought up to
  // date by the timer.
  if (pLine == nullptr) return;
  const String strText = ACol == 0 ? pLine->strDate + " " + pLine->strTime : pLine->strText;
  NetworkLogGrid->Canvas()->TextOut(Rect.left + 2, Rect.top + 2, strText);
}

void TProNetworkView::HelpLedLedClick(TObject*) {
  if (m_pHelpFileHandler != nullptr) m_pHelpFileHandler->vShowHelp(Name);
}
