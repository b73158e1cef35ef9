/*
 * Runs a timed modal wait: vExecute starts the timer and blocks in ShowModal, ticks add their
 * interval to the elapsed time and move the bar, and the tick that finds the delay used up closes
 * the window. vSetDelay belongs before vExecute, since a delay of 0 closes on the first tick.
 */
#include "shell/Form_visualdelay.h"

TVisualDelay* VisualDelay = nullptr;

TVisualDelay::TVisualDelay(TComponent* owner)
    : TForm(owner), ValueBar(new TValueBar(this)), DelayTimer(new TTimer(this)) {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetPosition(poMainFormCenter);
  SetClientWidth(421);
  SetClientHeight(46);

  ValueBar->SetParent(this);
  ValueBar->SetAlign(alClient);
  ValueBar->vSetText("Connecting...");
  ValueBar->vSetTextFontStyle(TFontStyles{fsBold});
  ValueBar->vSetBGColor(clWhite);
  ValueBar->vSetLowColor(clYellow);
  ValueBar->vSetMainColor(clTeal);
  ValueBar->vSetHighColor(clRed);
  ValueBar->vSetMax(100);
  ValueBar->vSetNeedleWidth(1);
  ValueBar->vSetBorderWidth(2);
  ValueBar->vSetTextEnabled(true);
  ValueBar->vSetNeedleEnabled(true);

  DelayTimer->SetEnabled(false);
  DelayTimer->SetInterval(100);
  DelayTimer->OnTimer = [this](TObject* sender) { DelayTimerTimer(sender); };
}

void TVisualDelay::vSetDelay(std::int32_t i32DelayMs) {
  m_i32DelayMs = i32DelayMs;
  ValueBar->vSetMax(i32DelayMs);
  ValueBar->vSetHighPoint(i32DelayMs);
}

void TVisualDelay::vExecute() {
  if (m_bRunning) return;
  m_bRunning = true;
  m_i32ElapsedMs = 0;
  ValueBar->vSetValue(0);
  DelayTimer->SetEnabled(true);
  ShowModal();
  DelayTimer->SetEnabled(false);
  m_bRunning = false;
}

void TVisualDelay::DelayTimerTimer(TObject*) {
  // With a delay of 2000 and ticks of 100 ms, tick 20 fills the bar and tick 21 closes, so the
  // full bar stays visible for one tick.
  if (m_i32ElapsedMs >= m_i32DelayMs) {
    DelayTimer->SetEnabled(false);
    Close();
    return;
  }
  m_i32ElapsedMs += static_cast<std::int32_t>(DelayTimer->Interval());
  ValueBar->vSetValue(m_i32ElapsedMs);
}
