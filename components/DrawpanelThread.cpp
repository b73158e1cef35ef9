/*
 * Runs a worker loop that sleeps until the panel is marked as running and the left button is down,
 * then hands one step at a time to the GUI thread. During a group drag a step only scrolls the
 * view; otherwise it moves the active icon and the scroll position together. The worker itself
 * reads just the flags and the shift state, and the wait tests them again after every
 * notification.
 */
#include "components/DrawpanelThread.h"

#include "components/Drawpanel.h"

TDPThread::TDPThread(TDrawPanel* pPanel, std::uint16_t u16Step) : pPanel_(pPanel), u16Step_(u16Step) {}

TDPThread::~TDPThread() { vStop(); }

void TDPThread::vSetRunning(bool bRunning) {
  {
    std::lock_guard lock(wakeMutex_);
    bRunning_.store(bRunning);
  }
  wake_.notify_all();
}

void TDPThread::vWake() {
  // Taken once, after the change: a wait that has just found the old state
  // cannot miss this wake-up.
  { std::lock_guard lock(wakeMutex_); }
  wake_.notify_all();
}

void TDPThread::vStop() {
  {
    std::lock_guard lock(wakeMutex_);
    Terminate();
  }
  wake_.notify_all();
  WaitFor();
}

void TDPThread::Execute() {
  while (!Terminated()) {
    {
      std::unique_lock lock(wakeMutex_);
      wake_.wait(lock, [this] {
        return Terminated() || (bRunning_.load() && pPanel_->GetShiftStateOnParentPlane().Contains(ssLeft));
      });
    }
    // The lock is gone before this hand-over: the GUI thread takes the same mutex to wake or stop
    // the worker, and would block while the worker waits for it. A false result from Synchronize
    // ends the loop.
    if (Terminated() || !Synchronize([this] { vDragStep(); })) break;
  }
}

void TDPThread::vDragStep() {
  TDrawPanel& panel = *pPanel_;
  // The button may have been released, or the panel be going, since the
  // worker looked.
  if (Terminated() || !panel.GetShiftStateOnParentPlane().Contains(ssLeft)) return;
  const int s = u16Step_;
  const int r = panel.GetMaxRadius();
  const int a = panel.u16AutoScrollWidth_;
  const TRect client = panel.ClientRect();
  const int w = panel.Width();
  const int h = panel.Height();
  const int bw = panel.i32GetBackPlaneWidth();
  const int bh = panel.i32GetBackPlaneHeight();
  const TPoint mouse = panel.mouseOnParent_;
  const int sx0 = panel.iGetScrollX();
  const int sy0 = panel.iGetScrollY();
  int sx = sx0;
  int sy = sy0;
  bool bIconMoved = false;

  if (panel.bGroupDrag_) {
    const int hp = panel.pHorzBar_->PageSize();
    const int vp = panel.pVertBar_->PageSize();
    if (mouse.x > w - a) {
      sx = sx < bw - hp ? sx + s : bw - hp;
    } else if (mouse.x < a) {
      sx -= s;
    }
    if (mouse.y > h - a) {
      sy = sy < bh - vp ? sy + s : bh - vp;
    } else if (mouse.y < a) {
      sy -= s;
    }
  } else if (TDPIconObject* pIcon = panel.pGetActiveIcon()) {
    TPoint& p = pIcon->Pos;
    const TPoint before = p;
    if (p.x - sx > client.right - r && mouse.x > client.right - 50) {
      // Keeps the icon one radius inside the plane: with bw 1000, r 20 and s 10, an x of 975
      // becomes 980, not 985.
      p.x = p.x + s < bw - r ? p.x + s : bw - r;
      sx = sx + s < bw ? sx + s : bw;
    } else if (p.x - sx < client.left + r && mouse.x < 50) {
      p.x = p.x - s > r ? p.x - s : r;
      sx = sx - s > 0 ? sx - s : 0;
    }
    if (p.y - sy < client.top + r) {
      p.y = p.y - s > r ? p.y - s : r;
      sy = sy - s > 0 ? sy - s : 0;
    } else if (p.y - sy > client.bottom - r && mouse.y > client.bottom - 50) {
      p.y = p.y + s < bh - r ? p.y + s : bh - r;
      sy = sy + s < bh ? sy + s : bh;
    }
    bIconMoved = !(before == p);
    panel.activeIconInfo_.Pos = p;
  }
  // Steps follow each other while the button is held; only one that moved
  // something costs a repaint.
  panel.vSetScroll(sx, sy);
  // Compares the scroll position read back after vSetScroll, so an icon that moved while the view
  // stayed put still gets painted.
  if (bIconMoved && sx0 == panel.iGetScrollX() && sy0 == panel.iGetScrollY()) panel.Repaint();
}
