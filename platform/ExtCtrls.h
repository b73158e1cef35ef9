// The class library's timer component, panel and image.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Picture.h"

// Calls OnTimer (when bound) every Interval milliseconds while Enabled, on the
// GUI thread, through the event dispatch (an escaping exception shows the
// error box). Interval 0 never fires. Setting a new Interval or Enabled value
// restarts the countdown (so Enabled false, then true, restarts it). A tick
// that comes while the handler of the previous one is still running (in a
// nested loop) is skipped. The handler may delete the timer. Create, use and
// delete it on the GUI thread only.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  std::uint32_t Interval() const { return m_u32Interval; }
  void SetInterval(std::uint32_t interval);
  bool Enabled() const { return m_bEnabled; }
  void SetEnabled(bool enabled);

  TNotifyEvent OnTimer;

 private:
  struct TImpl;
  void vRestart();
  void vTick();

  std::unique_ptr<TImpl> m_pImpl;
  std::uint32_t m_u32Interval = 1000;
  bool m_bEnabled = true;
};

enum TPanelBevel { bvNone, bvLowered, bvRaised };

// A container with an optional centred caption under its children and a
// bevelled border (raised by default). A left click fires OnClick. GUI
// thread; the owner or parent deletes it.
class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* AOwner);
  String Caption() const { return m_strCaption; }
  void SetCaption(const String& caption);
  TPanelBevel BevelOuter() const { return m_BevelOuter; }
  void SetBevelOuter(TPanelBevel bevel);
  TNotifyEvent OnClick;

 private:
  String m_strCaption;
  TPanelBevel m_BevelOuter = bvRaised;
};

// Shows its picture at its top-left corner (scaled to the control with
// Stretch). Picture() gives the picture to load or change; the control
// repaints after each such access. Clicks fire OnClick, double clicks
// OnDblClick; with either handler set, the image is a Tab stop that Space
// and Return press (OnClick, else OnDblClick), heard as a button. GUI
// thread; the owner or parent deletes it.
class TImage : public TControl {
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  TPicture* Picture();
  bool Stretch() const { return m_bStretch; }
  void SetStretch(bool stretch);
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

 private:
  friend class TImageWidget;
  TPicture m_Picture;
  bool m_bStretch = false;
};
