// TCommStackView: a diagnostic window listing every packet the comm stack
// holds with its progress, and setting the lifetimes the stack gives new
// packets. Its frame TCommStackViewFrame draws the packet grid.
#pragma once

#include <cstdint>
#include <functional>

#include "comm/Tcommstack.h"
#include "components/Listgrid.h"
#include "components/Led.h"
#include "platform/Bars.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Frames.h"
#include "platform/Grids.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"

// A packet's progress, which gives its row colour.
enum TPacketProgress : std::uint8_t { ppPending, ppSent, ppDelivered, ppHandledOk, ppHandledError };

// Not yet sent (nor received): Pending. Sent or received: Sent; further,
// delivered or received: Delivered; further, status 1: Handled OK, any other
// status but 0: Handled ERROR.
TPacketProgress GetPacketProgress(const TCommStackPacket& packet);
// The text of the packet's cell in column 0..7 of the grid; "" for others.
String strGetPacketCellText(const TCommStackPacket& packet, int iColumn);

// The packet grid with its 1000 ms re-layout and a colour legend. GUI thread
// only. The packet list is lent by the comm stack (null until bound); the
// frame reads the packets' fields on every paint.
class TCommStackViewFrame : public TFrame {
 public:
  static constexpr int COLUMN_COUNT = 8;

  explicit TCommStackViewFrame(TComponent* owner);

  void vSetCommStack(TCommStackEntryList* pPackets);
  // A change of the packet list: only a new row count and a scheduled repaint,
  // with the refresh timer held off meanwhile.
  void vOnCommStackChanged();
  void vStartUpdate() { LayoutUpdate->SetEnabled(true); }
  void vStopUpdate() { LayoutUpdate->SetEnabled(false); }
  // The legend lamp of a progress; its colour is the rows'.
  const TLed* pGetProgressLegend(TPacketProgress progress) const;
  TColor tdGetProgressColor(TPacketProgress progress) const { return pGetProgressLegend(progress)->tdGetOFFColor(); }

  TDrawGrid* PacketListGrid;
  TTimer* LayoutUpdate;
  TToolBar* LegendBar;
  TLed* PendingLed;
  TLed* SentLed;
  TLed* DeliveredLed;
  TLed* HandledOkLed;
  TLed* HandledErrorLed;

  void PacketListGridDrawCell(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State);
  // What a cell shows: the column titles in row 0, a packet's texts below.
  String strCellText(int iColumn, int iRow) const;
  void FrameResize(TObject* Sender);
  void LayoutUpdateTimer(TObject* Sender);

 private:
  void vLayout();

  TCommStackEntryList* m_pPackets = nullptr;
};

// One instance, created at start-up; GUI thread only. The comm stack is lent
// (null until bound); the view binds the stack's packet-list-changed event
// and unbinds it when destroyed, so the stack must outlive the binding or be
// bound anew.
class TCommStackView : public TForm {
 public:
  explicit TCommStackView(TComponent* owner);
  ~TCommStackView() override;

  void vSetCommStack(TCommStack* pCommStack);
  void vStartUpdate() { CommStackViewFrame->vStartUpdate(); }
  void vStopUpdate() { CommStackViewFrame->vStopUpdate(); }

  TCommStackViewFrame* CommStackViewFrame;
  TPopupMenu* PopupMenu;

  void SetVTTLMenuItemClick(TObject* Sender);
  void SetTTLMenuItemClick(TObject* Sender);

 private:
  // Asks for a new lifetime; a text that is no non-negative integer shows
  // "Invalid input!" and keeps the old value.
  void vAskLifetime(const String& strCaption, const String& strName, std::uint32_t& u32Lifetime);

  TCommStack* m_pCommStack = nullptr;
};

// The one instance, created at start-up.
extern TCommStackView* CommStackView;
