/*
 * Lists the packets of the bound comm stack in a grid, coloured by how far each has come, and lets
 * a popup menu change two lifetimes kept in the stack. The form lends the stack's packet list to
 * its frame and hooks the stack's change event. That event, the refresh timer and a resize all end
 * in vLayout, which fits columns and row count and asks for a repaint. The paint code then reads
 * the packets through the lent list, so the grid holds no copy that could go stale.
 */
#include "shell/Form_commstackview.h"

#include <algorithm>

#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"
#include "platform/Accessibility.h"

TCommStackView* CommStackView = nullptr;

namespace {

constexpr int NARROW_COLUMN_WIDTH = 60;
constexpr int NAME_COLUMN_WIDTH = 200;

String strYesNo(bool bFlag) { return bFlag ? "Yes" : "No"; }

}  // namespace

// The order of the tests matters: a local packet must be sent and then acknowledged before its
// status counts, while a remote one goes by its status alone. The status names lag one step behind
// the result: STATUS_PENDING gives ppDelivered and STATUS_DELIVERED gives ppHandledOk. A local
// packet with STATUS_DELIVERED but no acknowledgement is therefore still ppSent.
TPacketProgress GetPacketProgress(const TCommStackPacket& packet) {
  const bool bRemote = packet.bGetRemote();
  if (!packet.bGetSent() && !bRemote) return ppPending;
  if (!packet.bGetAcknowledged() && !bRemote) return ppSent;
  switch (packet.u8GetStatus()) {
    case TCommStackPacket::STATUS_PENDING:
      return ppDelivered;
    case TCommStackPacket::STATUS_DELIVERED:
      return ppHandledOk;
    default:
      return ppHandledError;
  }
}

// The case numbers must keep the order of PACKET_COLUMN_TITLES, from which strCellText takes the
// headings.
String strGetPacketCellText(const TCommStackPacket& packet, int iColumn) {
  switch (iColumn) {
    case 0:
      return packet.strDescription;
    case 1:
      return packet.strTypeName;
    case 2:
      return packet.strKey;
    case 3:
      // GetPacketProgress ignores the sent and acknowledged flags of a remote packet, so these two
      // columns show dashes instead of a misleading "No".
      return packet.bGetRemote() ? "---" : strYesNo(packet.bGetSent());
    case 4:
      return packet.bGetRemote() ? "---" : strYesNo(packet.bGetAcknowledged());
    case 5:
      return strYesNo(packet.bGetHandled());
    case 6:
      return IntToStr(packet.u32Alarm);
    case 7:
      return IntToStr(packet.u32Linger);
    default:
      return "";
  }
}

// ---- TCommStackViewFrame ----

TCommStackViewFrame::TCommStackViewFrame(TComponent* owner)
    : TFrame(owner),
      PacketListGrid(new TDrawGrid(this)),
      LayoutUpdate(new TTimer(this)),
      LegendBar(new TToolBar(this)) {
  LegendBar->SetParent(this);
  LegendBar->SetAlign(alBottom);
  // The lamps double as the palette of the rows: tdGetProgressColor reads the colour back from
  // them, so a colour changed here changes the rows too.
  PendingLed = pNewLegendLed(this, LegendBar, " Pending        ", RGB(200, 200, 200));
  SentLed = pNewLegendLed(this, LegendBar, " Sent        ", RGB(200, 200, 255));
  DeliveredLed = pNewLegendLed(this, LegendBar, " Delivered        ", RGB(255, 255, 200));
  HandledOkLed = pNewLegendLed(this, LegendBar, " Handled OK       ", RGB(200, 255, 200));
  HandledErrorLed = pNewLegendLed(this, LegendBar, " Handled ERROR       ", RGB(255, 200, 200));

  vSetUpListGrid(PacketListGrid, this);
  PacketListGrid->SetColCount(COLUMN_COUNT);
  PacketListGrid->SetRowCount(2);
  PacketListGrid->OnDrawCell = [this](TObject* sender, int col, int row, const TRect& rect,
                                      TGridDrawState state) { PacketListGridDrawCell(sender, col, row, rect, state); };
  PacketListGrid->OnResize = [this](TObject* sender) { FrameResize(sender); };
  PacketListGrid->OnGetCellText = [this](int col, int row) { return strCellText(col, row); };
  // A row's colour is its packet's progress: a reader hears it by the
  // legend's name.
  PacketListGrid->OnGetRowDescription = [this](int row) {
    // Grid row 1 is list item 0. Testing row >= 1 first keeps the title row from becoming index
    // 4294967295 in the unsigned cast.
    const TCommStackEntry* pEntry =
        row >= 1 && m_pPackets != nullptr ? m_pPackets->pGetItem(static_cast<std::uint32_t>(row - 1)) : nullptr;
    return pEntry != nullptr && pEntry->pPacket != nullptr
               ? strAccessibleName(pGetProgressLegend(GetPacketProgress(*pEntry->pPacket)))
               : String();
  };

  // The regular repaint shows packet fields that changed while the list itself did not.
  LayoutUpdate->SetInterval(1000);
  LayoutUpdate->OnTimer = [this](TObject* sender) { LayoutUpdateTimer(sender); };
  vLayout();
}

const TLed* TCommStackViewFrame::pGetProgressLegend(TPacketProgress progress) const {
  // Indexed by the enum value, so the lamps must stand in the order of TPacketProgress, and a new
  // enumerator needs a lamp here.
  const TLed* legends[] = {PendingLed, SentLed, DeliveredLed, HandledOkLed, HandledErrorLed};
  return legends[progress];
}

void TCommStackViewFrame::vSetCommStack(TCommStackEntryList* pPackets) {
  m_pPackets = pPackets;
  vLayout();
}

void TCommStackViewFrame::vOnCommStackChanged() {
  // The former state is put back rather than plain true, so a timer halted by vStopUpdate stays
  // halted.
  const bool bRunning = LayoutUpdate->Enabled();
  LayoutUpdate->SetEnabled(false);
  vLayout();
  LayoutUpdate->SetEnabled(bRunning);
}

void TCommStackViewFrame::vLayout() {
  PacketListGrid->SetFixedCols(0);
  PacketListGrid->SetColCount(COLUMN_COUNT);
  for (int iColumn = 2; iColumn < COLUMN_COUNT; ++iColumn) {
    PacketListGrid->SetColWidths(iColumn, NARROW_COLUMN_WIDTH);
  }
  PacketListGrid->SetColWidths(1, NAME_COLUMN_WIDTH);
  // Column 0 gets what the fixed columns leave: at a grid width of 868 that is 868 - 6 * 60 - 200
  // - 4 = 304. Below 564 the rest turns negative and is held at 0.
  const int iRest = PacketListGrid->Width() - (COLUMN_COUNT - 2) * NARROW_COLUMN_WIDTH - NAME_COLUMN_WIDTH - 4;
  PacketListGrid->SetColWidths(0, std::max(iRest, 0));
  const std::uint32_t u32Count = m_pPackets != nullptr ? m_pPackets->u32GetCount() : 0;
  // One row more than the packets, for the titles: 3 packets make 4 rows. With no packets one
  // blank row stays below the titles.
  PacketListGrid->SetRowCount(u32Count == 0 ? 2 : static_cast<int>(u32Count) + 1);
  PacketListGrid->Invalidate();
}

void TCommStackViewFrame::FrameResize(TObject*) { vLayout(); }

void TCommStackViewFrame::LayoutUpdateTimer(TObject*) { vLayout(); }

String TCommStackViewFrame::strCellText(int iColumn, int iRow) const {
  if (iRow == 0) return iColumn >= 0 && iColumn < COLUMN_COUNT ? PACKET_COLUMN_TITLES[iColumn] : "";
  const TCommStackEntry* pEntry =
      m_pPackets != nullptr ? m_pPackets->pGetItem(static_cast<std::uint32_t>(iRow - 1)) : nullptr;
  return pEntry != nullptr && pEntry->pPacket != nullptr ? strGetPacketCellText(*pEntry->pPacket, iColumn) : String();
}

void TCommStackViewFrame::PacketListGridDrawCell(TObject*, int ACol, int ARow, const TRect& Rect, TGridDrawState) {
  if (m_pPackets == nullptr) return;
  TCanvas* pCanvas = PacketListGrid->Canvas();
  if (ARow == 0) {
    vSetHeaderCellLook(pCanvas);
  } else {
    // The canvas is shared by all cells, so the font style left by a title cell is reset here.
    pCanvas->Font.SetStyle(TFontStyles{});
    const TCommStackEntry* pEntry = m_pPackets->pGetItem(static_cast<std::uint32_t>(ARow - 1));
    if (pEntry == nullptr || pEntry->pPacket == nullptr) {
      // A row without a packet is filled in the Pending colour; pen and brush match, so no cell
      // border shows.
      pCanvas->Brush.SetColor(tdGetProgressColor(ppPending));
      pCanvas->Pen.SetColor(tdGetProgressColor(ppPending));
      pCanvas->Rectangle(Rect);
      return;
    }
    const TColor tdColor = tdGetProgressColor(GetPacketProgress(*pEntry->pPacket));
    pCanvas->Brush.SetColor(tdColor);
    pCanvas->Pen.SetColor(tdColor);
  }
  vPaintListCell(pCanvas, Rect, strCellText(ACol, ARow));
}

// ---- TCommStackView ----

TCommStackView::TCommStackView(TComponent* owner)
    : TForm(owner), CommStackViewFrame(new TCommStackViewFrame(this)), PopupMenu(new TPopupMenu(this)) {
  SetCaption("Communications Stack View");
  SetFormStyle(fsStayOnTop);
  SetPosition(poMainFormCenter);
  SetClientWidth(868);
  SetClientHeight(346);
  // Equal minimum and maximum fix the width, leaving only the height to the user. This must follow
  // SetClientWidth, which determines Width().
  Constraints()->SetMinWidth(Width());
  Constraints()->SetMaxWidth(Width());
  CommStackViewFrame->SetParent(this);
  CommStackViewFrame->SetAlign(alClient);
  PopupMenu->pAddItem("Set VTTL", [this](TObject* sender) { SetVTTLMenuItemClick(sender); });
  PopupMenu->pAddItem("Set TTL", [this](TObject* sender) { SetTTLMenuItemClick(sender); });
  CommStackViewFrame->PacketListGrid->SetPopupMenu(PopupMenu);
  // Hidden, the view lets the list's changes pass (a full desk makes a
  // thousand a second) and catches up when it shows.
  OnShow = [this](TObject*) { CommStackViewFrame->vOnCommStackChanged(); };
}

TCommStackView::~TCommStackView() {
  // The handler captures this view, so it must not stay in a stack that lives on.
  if (m_pCommStack != nullptr) m_pCommStack->OnPacketListChanged = nullptr;
}

void TCommStackView::vSetCommStack(TCommStack* pCommStack) {
  // The former stack is released first; otherwise its changes would go on driving a view that
  // shows another list.
  if (m_pCommStack != nullptr) m_pCommStack->OnPacketListChanged = nullptr;
  m_pCommStack = pCommStack;
  CommStackViewFrame->vSetCommStack(pCommStack != nullptr ? pCommStack->pGetPacketList() : nullptr);
  if (pCommStack != nullptr) {
    pCommStack->OnPacketListChanged = [this] {
      if (Visible()) CommStackViewFrame->vOnCommStackChanged();
    };
  }
}

void TCommStackView::vAskLifetime(const String& strCaption, const String& strName, std::uint32_t& u32Lifetime) {
  String strValue = IntToStr(u32Lifetime);
  if (!NorvaBase::bInputQuery(strCaption, strValue)) return;
  // The start value -1 makes a text that StrToInt rejects fail the same test as a typed negative
  // number: "abc" and "-5" both end in the error message, while "0" is accepted.
  std::int32_t i32Value = -1;
  try {
    i32Value = StrToInt(strValue);
  } catch (const EConvertError&) {
  }
  // A negative count would wrap to a huge one: handled packets would never leave.
  if (i32Value < 0) {
    NorvaBase::vShowErrorMessage("Invalid input!");
    return;
  }
  u32Lifetime = static_cast<std::uint32_t>(i32Value);
  NorvaBase::vShowInfoMessage(strName + " changed to " + IntToStr(u32Lifetime));
}

void TCommStackView::SetVTTLMenuItemClick(TObject*) {
  if (m_pCommStack == nullptr) return;
  // The stack's own field goes in by reference, so an accepted value takes effect there at once.
  vAskLifetime("Insert new VTTL value", "VTTL", m_pCommStack->u32Linger);
}

void TCommStackView::SetTTLMenuItemClick(TObject*) {
  if (m_pCommStack == nullptr) return;
  vAskLifetime("Insert new TTL value", "TTL", m_pCommStack->u32TimeToLive);
}
