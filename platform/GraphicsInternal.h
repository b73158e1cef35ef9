// Inside the platform layer only: the Qt image behind canvases, bitmaps and
// control faces, and the conversions between the class library's values and Qt's.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include "platform/Graphics.h"
#include "platform/QtHost.h"

struct TSurface {
  QImage image;
};

// Friend of TCanvas: the surface a canvas draws on.
struct TCanvasAccess {
  static TSurface* pGetSurface(TCanvas* pCanvas);
};

QRgb qrgbFromColor(TColor color);
TColor colorFromQRgb(QRgb rgb);
QFont qfontFromFont(const TFont& font);
// Shows a native widget's text in font, now and after every change of it.
// The font belongs to the widget's control and must not outlive the widget's
// use of it (it is a member of the control).
void vBindFont(TFont& font, QWidget* pWidget);
inline QString qsFromPath(const String& path) { return QString::fromLocal8Bit(path.c_str()); }
// A white RGB32 image of the new size holding the pixels of image that stay
// inside; a null one for an empty size.
QImage qimageResized(const QImage& image, int width, int height);
