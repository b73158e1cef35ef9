// Inside the platform layer only: the Qt image behind canvases, bitmaps and
// control faces, and the conversions between the class library's values and Qt's.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <functional>
#include <optional>

#include "platform/Graphics.h"
#include "platform/QtHost.h"

// A bitmap's pixels, or a control's face. A face keeps no pixels: it is
// drawn through the painter of the control's paint event (none outside one),
// and read by rendering what the control shows.
struct TSurface {
  QImage image;
  QPainter* pPainter = nullptr;
  std::function<const QImage&()> shown;
};

// Friend of TCanvas: the surface a canvas draws on.
struct TCanvasAccess {
  static TSurface* pGetSurface(TCanvas* pCanvas);
};

// What a surface shows: a bitmap's image or a face rendered; null when empty.
const QImage* pShownImage(const TSurface* pSurface);

// Where one drawing step of a canvas goes: its bitmap's image, or the
// painter of its face while the control paints. False when there is none.
class TDrawTarget {
 public:
  explicit TDrawTarget(TCanvas* pCanvas);
  TDrawTarget(const TDrawTarget&) = delete;
  TDrawTarget& operator=(const TDrawTarget&) = delete;
  ~TDrawTarget();
  explicit operator bool() const { return pImage_ || pFacePainter_; }

  // The pixels l..r-1, t..b-1 in one colour; those outside are left out.
  void vFill(int l, int t, int r, int b, QRgb rgb);
  void vPlot(int x, int y, QRgb rgb) { vFill(x, y, x + 1, y + 1, rgb); }
  // A painter on the target for this step; its settings end with the step.
  QPainter& painter();

 private:
  QImage* pImage_ = nullptr;
  QPainter* pFacePainter_ = nullptr;
  std::optional<QPainter> imagePainter_;
  bool bFaceSaved_ = false;
};

QRgb qrgbFromColor(TColor color);
TColor colorFromQRgb(QRgb rgb);
QFont qfontFromFont(const TFont& font);
// The same font for a native widget's text: smoothed, as only canvases need
// whole pixels.
QFont qfontForWidget(const TFont& font);
// Shows a native widget's text in font, now and after every change of it.
// The font belongs to the widget's control and must not outlive the widget's
// use of it (it is a member of the control).
void vBindFont(TFont& font, QWidget* pWidget);
inline QString qsFromPath(const String& path) { return QString::fromLocal8Bit(path.c_str()); }
// A white RGB32 image of the new size holding the pixels of image that stay
// inside; a null one for an empty size.
QImage qimageResized(const QImage& image, int width, int height);
