/*
 * Joins a Qt widget to the class library's painted controls: the widget takes Qt's paint, mouse,
 * key and wheel events and passes them to the face's virtual methods, whose base versions call the
 * handlers the program set. The face is built first and makes the widget, the control base then
 * takes its host, and binding comes last; unbinding in the destructor cuts the widget off again. A
 * paint event lends its QPainter to the surface while it lasts. Outside a paint, reading pixels
 * renders the widget into an image, kept until a shared count of face changes moves on.
 */
#include "platform/CustomControls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "platform/AccessibilityInternal.h"
#include "platform/EventDispatch.h"
#include "platform/GraphicsInternal.h"
#include "platform/InputFilter.h"

namespace {

// A plain function as deleter needs no complete TSurface where the header declares the pointer.
void vDeleteSurface(TSurface* pSurface) { delete pSurface; }

// Counts the changes to what any face shows: a rendering made for reading a
// face's pixels serves until the next one.
unsigned long long g_u64FaceChanges = 0;
// Faces painting now: a Repaint from within a paint waits for the next one.
int g_iFacesPainting = 0;

}  // namespace

// The Qt side of a painted control: shows the face and turns Qt's input into
// the class library's calls.
class TFaceWidget : public TPaintedWidget {
 public:
  explicit TFaceWidget(TControlFace* pFace) : face_(pFace) {
    // Held until the control gets its Parent, never a window of its own.
    setParent(pParkingWidget());
    setMouseTracking(true);
    // Qt then leaves the background alone; vPaintFace fills the whole face, so nothing stale
    // stays.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
  }

  // From here on the event handlers find a null face_ and call nothing on the face.
  void vDetach() { face_ = nullptr; }

  // A Tab stop when its control says so, or while a click makes it act.
  void vSetTabStop(bool bTabStop) {
    tabStop_ = bTabStop;
    vFollowActing();
  }
  // The leading :: picks the free function, which the member vSetTabStop would hide. Run again on
  // show and on a change of Enabled, as bActs may answer differently by then.
  void vFollowActing() { ::vSetTabStop(this, tabStop_ || bActs()); }

 protected:
  bool bActs() const { return accessible.bActs && accessible.bActs(); }

  void showEvent(QShowEvent*) override { vFollowActing(); }
  void focusInEvent(QFocusEvent*) override {
    update();
    vNotifyAccessibleFocusIn(this);
  }
  void focusOutEvent(QFocusEvent*) override { update(); }

  void paintEvent(QPaintEvent*) override {
    if (face_) face_->vPaintFace();
    // What shows now is what a reader is told of.
    vNotifyAccessibleParts(this);
  }

  // The face draws its disabled look itself.
  void changeEvent(QEvent* pEvent) override {
    if (face_ && pEvent->type() == QEvent::EnabledChange) {
      // Not a bare update(): the change count must move too, so that a kept rendering is dropped.
      face_->Invalidate();
      vFollowActing();
    }
    QWidget::changeEvent(pEvent);
  }

  void resizeEvent(QResizeEvent*) override {
    if (!face_) return;
    ++g_u64FaceChanges;
    vDispatchEvent([face = face_] { face->Resize(); });
  }

  void mousePressEvent(QMouseEvent* pEvent) override {
    TMouseButton button;
    if (!face_ || !bButtonFrom(pEvent->button(), button)) return;
    clickPending_ = button == mbLeft;
    const TShiftState shift = shiftFrom(pEvent->modifiers(), pEvent->buttons());
    const QPoint p = pEvent->position().toPoint();
    vDispatchEvent([face = face_, button, shift, p] { face->MouseDown(button, shift, p.x(), p.y()); });
  }

  void mouseDoubleClickEvent(QMouseEvent* pEvent) override {
    TMouseButton button;
    if (!face_ || !bButtonFrom(pEvent->button(), button)) return;
    clickPending_ = false;
    const TShiftState shift = shiftFrom(pEvent->modifiers(), pEvent->buttons()) << ssDouble;
    const QPoint p = pEvent->position().toPoint();
    // DblClick's handler may delete the control. The QPointer turns null with the widget, so it is
    // tested before face_, a member of that widget.
    QPointer<TFaceWidget> alive(this);
    vDispatchEvent([face = face_] { face->DblClick(); });
    if (!alive || !face_) return;
    vDispatchEvent([face = face_, button, shift, p] { face->MouseDown(button, shift, p.x(), p.y()); });
  }

  void mouseReleaseEvent(QMouseEvent* pEvent) override {
    TMouseButton button;
    if (!face_ || !bButtonFrom(pEvent->button(), button)) return;
    const TShiftState shift = shiftFrom(pEvent->modifiers(), pEvent->buttons());
    const QPoint p = pEvent->position().toPoint();
    // A left press at (5, 5) released at (200, 5) on a face 100 wide gives MouseUp without Click,
    // as rect() does not contain the point.
    const bool click = button == mbLeft && clickPending_ && rect().contains(p);
    // Cleared before Click is dispatched, since the handler may delete this widget.
    if (button == mbLeft) clickPending_ = false;
    QPointer<TFaceWidget> alive(this);
    if (click) vDispatchEvent([face = face_] { face->Click(); });
    if (!alive || !face_) return;
    vDispatchEvent([face = face_, button, shift, p] { face->MouseUp(button, shift, p.x(), p.y()); });
  }

  void mouseMoveEvent(QMouseEvent* pEvent) override {
    if (!face_) return;
    const TShiftState shift = shiftFrom(pEvent->modifiers(), pEvent->buttons());
    const QPoint p = pEvent->position().toPoint();
    vDispatchEvent([face = face_, shift, p] { face->MouseMove(shift, p.x(), p.y()); });
  }

  void keyPressEvent(QKeyEvent* pEvent) override {
    if (!face_) return;
    const TShiftState shift = shiftFrom(pEvent->modifiers(), Qt::NoButton);
    const std::uint16_t virtualKey = u16VirtualKeyFrom(pEvent->key());
    std::uint16_t key = virtualKey;
    QPointer<TFaceWidget> alive(this);
    // KeyDown gets the local key by reference: a handler that sets it to 0 has used the key, and
    // neither vPress nor KeyPress follows.
    if (virtualKey != 0) vDispatchEvent([face = face_, &key, shift] { face->KeyDown(key, shift); });
    if (alive && face_ && key != 0 && bIsPressKey(pEvent) && bActs()) {
      vDispatchEvent([face = face_] { face->vPress(); });
      return;
    }
    // An Escape the control left goes on to its window (a dialog's Cancel).
    if (key == VK_ESCAPE) {
      // Qt offers an ignored key event to the parent widget, and so on up to the window.
      pEvent->ignore();
      return;
    }
    const QByteArray text = pEvent->text().toLatin1();
    // A key without a virtual-key code ('.', '-') still types its character.
    if (!alive || !face_ || (virtualKey != 0 && key == 0) || text.isEmpty()) return;
    char c = text[0];
    vDispatchEvent([face = face_, &c] { face->KeyPress(c); });
  }

  void wheelEvent(QWheelEvent* pEvent) override {
    bool bUsed = false;
    if (face_) {
      const TShiftState shift = shiftFrom(pEvent->modifiers(), pEvent->buttons());
      const int delta = pEvent->angleDelta().y();
      const QPoint p = pEvent->position().toPoint();
      // bUsed is set once DoMouseWheel has returned, so an exception in it leaves the turn unused
      // and free for the parent widget.
      vDispatchEvent([face = face_, shift, delta, p, &bUsed] {
        bUsed = face->DoMouseWheel(shift, delta, TPoint(p.x(), p.y()));
      });
    }
    pEvent->setAccepted(bUsed);
  }

  void keyReleaseEvent(QKeyEvent* pEvent) override {
    std::uint16_t key = u16VirtualKeyFrom(pEvent->key());
    if (!face_ || key == 0) return;
    const TShiftState shift = shiftFrom(pEvent->modifiers(), Qt::NoButton);
    vDispatchEvent([face = face_, &key, shift] { face->KeyUp(key, shift); });
  }

 private:
  TControlFace* face_;
  bool clickPending_ = false;
  bool tabStop_ = false;
};

// The class declares surface_ before canvas_, so the surface exists when the canvas takes its
// pointer and is destroyed after it.
TControlFace::TControlFace()
    : surface_(new TSurface, vDeleteSurface), canvas_(std::make_unique<TCanvas>(surface_.get())) {
  widget_ = new TFaceWidget(this);
  host_ = std::make_unique<TControlHost>(widget_);
  // Only probes read a face: the rendering is kept until a face changes.
  surface_->shown = [this]() -> const QImage& {
    QImage& image = surface_->image;
    // The count is shared by all faces: an image rendered at count 7 is made again once an
    // Invalidate of this or another face has raised it to 8.
    if (image.isNull() || u64ShownAt_ != g_u64FaceChanges || image.size() != widget_->size()) {
      image = widget_->grab().toImage();
      // Read after grab, which itself runs Paint: changes counted during the rendering do not call
      // for another one.
      u64ShownAt_ = g_u64FaceChanges;
    }
    return image;
  };
  Font.OnChange = [this] { Invalidate(); };
}

// Defined here because the unique_ptr member needs TControlHost complete, and the header only
// declares it.
TControlFace::~TControlFace() = default;

// Leaves host_ empty; widget_ keeps pointing at the widget for the face's own calls.
std::unique_ptr<TControlHost> TControlFace::pTakeHost() { return std::move(host_); }

void TControlFace::vBind(TControl* pControl) { control_ = pControl; }

void TControlFace::vSetTransparentFace(bool transparent) {
  transparentFace_ = transparent;
  // The attribute promises Qt that every pixel gets painted. The fill in vPaintFace keeps that
  // promise; a transparent face skips the fill and so must not make it.
  widget_->setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
  Invalidate();
}

// Bases are destroyed in reverse order, so the control half, which took the host, goes while the
// face still exists. Events reaching the widget meanwhile find no face.
void TControlFace::vUnbind() {
  if (widget_) widget_->vDetach();
  control_ = nullptr;
}

TCanvas* TControlFace::Canvas() { return canvas_.get(); }

void TControlFace::SetTabStop(bool bTabStop) { widget_->vSetTabStop(bTabStop); }

void TControlFace::SetColor(TColor color) {
  color_ = color;
  Invalidate();
}

void TControlFace::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  // A value without a case is stored but leaves the widget's cursor as it was.
  switch (cursor) {
    case crCross: widget_->setCursor(Qt::CrossCursor); break;
    case crIBeam: widget_->setCursor(Qt::IBeamCursor); break;
    case crHandPoint: widget_->setCursor(Qt::PointingHandCursor); break;
    case crArrow: widget_->setCursor(Qt::ArrowCursor); break;
    case crDefault: widget_->unsetCursor(); break;
  }
}

int TControlFace::ClientWidth() const { return widget_->width(); }
int TControlFace::ClientHeight() const { return widget_->height(); }

void TControlFace::Invalidate() {
  ++g_u64FaceChanges;
  markedForPaint_ = true;
  // Queues a paint; Qt merges several requests into one.
  widget_->update();
}

void TControlFace::Repaint() {
  // Counted before the early return, so that reading a hidden control's pixels renders them anew.
  ++g_u64FaceChanges;
  if (!control_ || !control_->Visible()) return;
  // A control on screen shows the change before the caller goes on; a
  // hidden one paints when it shows.
  if (widget_->isVisible() && g_iFacesPainting == 0) {
    // Paints before it returns, which would recurse from inside a paint; hence the test of the
    // count, which covers all faces.
    widget_->repaint();
  } else {
    markedForPaint_ = true;
    widget_->update();
  }
}

TPoint TControlFace::ClientToScreen(const TPoint& point) const {
  const QPoint global = widget_->mapToGlobal(QPoint(point.x, point.y));
  return TPoint(global.x(), global.y());
}

void TControlFace::vPaintFace() {
  // Cleared before Paint runs, so an Invalidate made inside Paint stays marked.
  markedForPaint_ = false;
  QPainter painter(widget_);
  // Where Paint leaves pixels undrawn, an opaque face shows its Color and a
  // transparent one the parent beneath.
  if (!transparentFace_) painter.fillRect(widget_->rect(), QColor::fromRgb(qrgbFromColor(color_)));
  surface_->pPainter = &painter;
  ++g_iFacesPainting;
  // An exception in Paint ends in the dispatch, so the steps below still run. The surface must
  // drop the painter, a local that dies with this method.
  vDispatchEvent([this] { Paint(); });
  --g_iFacesPainting;
  vDrawFocusFrame(painter, widget_);
  surface_->pPainter = nullptr;
}

// Like the event methods below, the base version calls the handler with the control as sender; an
// override that does not call it silences the handler.
void TControlFace::Resize() {
  if (OnResize && control_) OnResize(control_);
}

void TControlFace::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown && control_) OnMouseDown(control_, Button, Shift, X, Y);
}

void TControlFace::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove && control_) OnMouseMove(control_, Shift, X, Y);
}

void TControlFace::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp && control_) OnMouseUp(control_, Button, Shift, X, Y);
}

void TControlFace::Click() {
  if (OnClick && control_) OnClick(control_);
}

void TControlFace::DblClick() {
  if (OnDblClick && control_) OnDblClick(control_);
}

// Goes by the handlers, not by overrides: with OnDblClick alone it is DblClick, with both or
// neither it is Click.
void TControlFace::vPress() {
  if (!OnClick && OnDblClick) {
    DblClick();
  } else {
    Click();
  }
}

void TControlFace::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown && control_) OnKeyDown(control_, Key, Shift);
}

void TControlFace::KeyUp(std::uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp && control_) OnKeyUp(control_, Key, Shift);
}

void TControlFace::KeyPress(char& Key) {
  if (OnKeyPress && control_) OnKeyPress(control_, Key);
}

// TControlFace is the first base, so its host exists when pTakeHost hands it to TWinControl. In
// the other order pTakeHost would run on a face not yet built.
TCustomControl::TCustomControl(TComponent* AOwner)
    : TControlFace(), TWinControl(AOwner, pTakeHost(), true) {
  vBind(this);
}

TCustomControl::~TCustomControl() { vUnbind(); }

// The same order of steps as in TCustomControl, with TControl as the second base.
TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControlFace(), TControl(AOwner, pTakeHost(), true) {
  vBind(this);
}

TGraphicControl::~TGraphicControl() { vUnbind(); }
