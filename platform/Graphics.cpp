/*
 * Turns library colours and fonts into their Qt forms, draws canvas operations and manages bitmap
 * pixels. Drawing methods make a short-lived TDrawTarget, which picks the surface's own image or,
 * for a surface with a shown picture, the painter lent to it. Fills write straight into a 32-bit
 * image until the target opens a QPainter on it; from then on they go through that painter. A
 * bitmap's canvas points at the surface for good, so resizing, assigning and loading replace the
 * image inside the surface, not the surface itself.
 */
#include "platform/Graphics.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/GraphicsInternal.h"

// ---------------------------------------------------------------- colours

TColor ColorToRGB(TColor color) {
  // A plain colour keeps its low 24 bits. A system colour has every bit of clSystemColor set and
  // carries its index in the low byte, so index 15 resolves to RGB(240, 240, 240).
  if ((color & clSystemColor) != clSystemColor) return color & 0x00FFFFFF;
  switch (color & 0xFF) {
    case 5: return clWhite;                  // window
    case 13: return RGB(0, 120, 215);        // highlight
    case 14: return clWhite;                 // highlight text
    case 15: return RGB(240, 240, 240);      // button face
    case 16: return RGB(160, 160, 160);      // button shadow
    case 17: return RGB(109, 109, 109);      // grey text
    case 20: return clWhite;                 // button highlight
    default: return clBlack;                 // the text colours and the rest
  }
}

// System colours are resolved first, since their low byte is an index and not a red value. The
// result is opaque.
QRgb qrgbFromColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor colorFromQRgb(QRgb rgb) {
  return RGB(static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
             static_cast<std::uint8_t>(qBlue(rgb)));
}

// ---------------------------------------------------------------- fonts

TFont& TFont::operator=(const TFont& other) {
  // OnChange is not copied: the target keeps its own binding, and so its own widget. It fires
  // once, after all four values are in place, so a handler does not see a half-copied font.
  name_ = other.name_;
  height_ = other.height_;
  color_ = other.color_;
  style_ = other.style_;
  vChanged();
  return *this;
}

void TFont::vChanged() const {
  if (OnChange) OnChange();
}

void TFont::SetName(const String& name) {
  name_ = name;
  vChanged();
}

void TFont::SetHeight(int height) {
  height_ = height;
  vChanged();
}

// Points and pixels at 96 pixels per inch, each rounded as the class library
// rounds them, so that Size 8 gives Height -11 and back.
int TFont::Size() const { return (std::abs(height_) * 72 + 48) / 96; }

// Adding half the divisor rounds to the nearest pixel: size 10 gives (960 + 36) / 72 = 13, stored
// as -13, and Size() reads (936 + 48) / 96 = 10 back. The sign of the argument is ignored.
void TFont::SetSize(int size) { SetHeight(-((std::abs(size) * 96 + 36) / 72)); }

void TFont::SetColor(TColor color) {
  color_ = color;
  vChanged();
}

void TFont::SetStyle(TFontStyles style) {
  style_ = style;
  vChanged();
}

namespace {

// The face bold text of a family is drawn in. Liberation Sans Narrow's own
// bold keeps one-pixel stems at the windows' sizes when drawn in whole
// pixels, so it reads as regular text; the bold of Liberation Sans, the
// family it narrows, has two-pixel stems and open counters there.
QString qsFamilyFor(const TFont& font) {
  const QString qsName = qsFromString(font.Name());
  if (font.Style().Contains(fsBold) && qsName == QLatin1String(TFont::kDefaultName)) {
    return QStringLiteral("Liberation Sans");
  }
  return qsName;
}

}  // namespace

// Canvas drawing and measuring both build their font here, so TextWidth agrees with the distance
// TextOut moves the pen.
QFont qfontFromFont(const TFont& font) {
  QFont qfont(qsFamilyFor(font));
  // The sign of Height plays no part here, and Qt refuses a pixel size below 1, so height 0
  // becomes one pixel.
  qfont.setPixelSize(std::max(1, std::abs(font.Height())));
  qfont.setBold(font.Style().Contains(fsBold));
  qfont.setItalic(font.Style().Contains(fsItalic));
  qfont.setUnderline(font.Style().Contains(fsUnderline));
  qfont.setStrikeOut(font.Style().Contains(fsStrikeOut));
  // Whole pixels in the font colour: probes and pictures stay exact.
  qfont.setStyleStrategy(QFont::NoAntialias);
  qfont.setHintingPreference(QFont::PreferFullHinting);
  return qfont;
}

QFont qfontForWidget(const TFont& font) {
  QFont qfont = qfontFromFont(font);
  qfont.setStyleStrategy(QFont::PreferDefault);
  return qfont;
}

// Applies the font now and again on each later change, replacing any earlier OnChange handler. The
// handler refers to this very TFont object, while the QPointer turns null when the widget is
// deleted, so a change after that does nothing.
void vBindFont(TFont& font, QWidget* pWidget) {
  auto apply = [&font, widget = QPointer<QWidget>(pWidget)] {
    if (!widget) return;
    widget->setFont(qfontForWidget(font));
    // The disabled look keeps the style's own colours.
    QPalette palette = widget->palette();
    const QColor color = QColor::fromRgb(qrgbFromColor(font.Color()));
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
      for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(group, role, color);
      }
    }
    widget->setPalette(palette);
  };
  font.OnChange = apply;
  apply();
}

bool bAddFontFile(const String& fileName) {
  // Qt returns -1 when it cannot load the file, else an id from 0 up.
  return QFontDatabase::addApplicationFont(qsFromPath(fileName)) >= 0;
}

// Keeps the pixels at the top left, crops what no longer fits and paints new room white: a 2 by 2
// image made 4 by 3 keeps its four pixels in the corner. A side of 0 or less, or a failed
// allocation, gives a null image.
QImage qimageResized(const QImage& image, int width, int height) {
  if (width <= 0 || height <= 0) return QImage();
  QImage resized(width, height, QImage::Format_RGB32);
  if (resized.isNull()) return resized;
  resized.fill(qRgb(255, 255, 255));
  if (!image.isNull()) {
    QPainter painter(&resized);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), image);
  }
  return resized;
}

// ---------------------------------------------------------------- canvas

struct TCanvas::TImpl {
  // Borrowed: the canvas never deletes its surface, which must outlive it.
  TSurface* pSurface = nullptr;
  // Recursive, so a thread that holds the lock may take it again; each Lock needs its own Unlock.
  // The drawing methods do not take it themselves.
  std::recursive_mutex mutex;
};

TSurface* TCanvasAccess::pGetSurface(TCanvas* pCanvas) {
  return pCanvas ? pCanvas->impl_->pSurface : nullptr;
}

// The picture to read from: what shown() returns for a surface that has it, else the surface's own
// image. Null stands for a missing surface as well as an empty picture, so callers need one test.
const QImage* pShownImage(const TSurface* pSurface) {
  if (!pSurface) return nullptr;
  const QImage* pImage = pSurface->shown ? &pSurface->shown() : &pSurface->image;
  return pImage->isNull() ? nullptr : pImage;
}

TDrawTarget::TDrawTarget(TCanvas* pCanvas) {
  TSurface* pSurface = TCanvasAccess::pGetSurface(pCanvas);
  if (!pSurface) return;
  // A surface with a shown picture is drawn through its painter and never through its image.
  // Without a painter or a non-null image the target tests false, and the canvas methods return
  // before drawing.
  if (pSurface->shown) {
    pFacePainter_ = pSurface->pPainter;
  } else if (!pSurface->image.isNull()) {
    pImage_ = &pSurface->image;
  }
}

TDrawTarget::~TDrawTarget() {
  // Restores only what painter() saved; an unmatched restore would disturb the state of whoever
  // lent the painter.
  if (bFaceSaved_) pFacePainter_->restore();
}

QPainter& TDrawTarget::painter() {
  if (pFacePainter_) {
    // Each drawing step leaves the face's painter as it found it.
    if (!bFaceSaved_) pFacePainter_->save();
    bFaceSaved_ = true;
    return *pFacePainter_;
  }
  // Opened on first use and kept until the target goes, because an image can have just one active
  // painter at a time.
  if (!imagePainter_) imagePainter_.emplace(pImage_);
  return *imagePainter_;
}

// The right and bottom edges are excluded, and an empty or reversed rectangle draws nothing.
void TDrawTarget::vFill(int l, int t, int r, int b, QRgb rgb) {
  if (l >= r || t >= b) return;
  const QColor color = QColor::fromRgb(rgb);
  const QImage::Format format = pImage_ ? pImage_->format() : QImage::Format_Invalid;
  // Painted controls fill several rectangles per paint: setting the words
  // of the 32-bit formats directly spares a painter for each of them.
  if (!imagePainter_ && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                         format == QImage::Format_ARGB32_Premultiplied)) {
    // Direct writes have no painter to clip them. On an image 10 wide, a fill from 12 to 15
    // becomes l = 12, r = 10, which the l < r test below skips.
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, pImage_->width());
    b = std::min(b, pImage_->height());
    const QRgb pixel = color.rgba();  // opaque: the same word in all three
    for (int y = t; y < b; ++y) {
      QRgb* pLine = reinterpret_cast<QRgb*>(pImage_->scanLine(y));
      if (l < r) std::fill(pLine + l, pLine + r, pixel);
    }
    return;
  }
  painter().fillRect(QRect(l, t, r - l, b - t), color);
}

namespace {

// Whether the n-th pixel along a one-pixel line of this style is drawn.
bool bPatternOn(TPenStyle style, int n) {
  // Dots alternate, starting with a drawn pixel. Dashes repeat every 9 pixels, 6 on and 3 off: 0
  // to 5 are drawn, 6 to 8 are not, 9 is again.
  switch (style) {
    case psDot: return n % 2 == 0;
    case psDash: return n % 9 < 6;
    default: return true;
  }
}

// The pixels a pen of this width covers around an edge at coordinate e.
int iBandStart(int e, int width) { return e - width / 2; }

int iTextWidth(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

void vWriteText(QPainter& painter, const QFont& font, TColor color, int x, int y, const QString& text) {
  painter.setFont(font);
  painter.setPen(QColor::fromRgb(qrgbFromColor(color)));
  // Callers give the top of the text, but Qt places text by its baseline, which lies one ascent
  // lower.
  const int baseline = y + QFontMetrics(font).ascent();
  painter.drawText(QPoint(x, baseline), text);
}

}  // namespace

TCanvas::TCanvas(TSurface* pSurface) : impl_(std::make_unique<TImpl>()) {
  impl_->pSurface = pSurface;
}

TCanvas::~TCanvas() = default;

void TCanvas::Lock() { impl_->mutex.lock(); }
void TCanvas::Unlock() { impl_->mutex.unlock(); }

void TCanvas::MoveTo(int x, int y) { penPos_ = TPoint(x, y); }

void TCanvas::LineTo(int x, int y) {
  const TPoint from = penPos_;
  // The pen moves even when nothing can be drawn or the pen is clear, so a following LineTo starts
  // from the right place.
  penPos_ = TPoint(x, y);
  TDrawTarget target(this);
  if (!target || Pen.Style() == psClear) return;
  const QRgb rgb = qrgbFromColor(Pen.Color());
  if (Pen.Width() <= 1) {
    // Bresenham, end point excluded.
    int x0 = from.x, y0 = from.y;
    const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    // dy is held negative, so err balances both axes, and one pass may step in x, in y or in both.
    // From (0,0) to (4,2) it starts at 2 and plots (0,0), (1,1), (2,1) and (3,2).
    int err = dx + dy;
    for (int n = 0; !(x0 == x && y0 == y); ++n) {
      if (bPatternOn(Pen.Style(), n)) target.vPlot(x0, y0, rgb);
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
    return;
  }
  // A pen wider than one pixel draws solid whatever its style, and its round cap covers the end
  // point too. The half-pixel shift puts both ends at pixel centres.
  QPainter& painter = target.painter();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor::fromRgb(rgb), Pen.Width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawLine(QPointF(from.x + 0.5, from.y + 0.5), QPointF(x + 0.5, y + 0.5));
}

void TCanvas::Rectangle(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  TDrawTarget target(this);
  if (!target || l == r || t == b) return;
  // The fill covers the whole rectangle, edges included, so it must come before the outline.
  if (Brush.Style() != bsClear) target.vFill(l, t, r, b, qrgbFromColor(Brush.Color()));
  if (Pen.Style() == psClear) return;
  const QRgb rgb = qrgbFromColor(Pen.Color());
  const int w = std::max(1, Pen.Width());
  if (w == 1 && Pen.Style() != psSolid) {
    // One pattern around the frame, clockwise from the top-left corner.
    int n = 0;
    auto walk = [&](int x, int y) { if (bPatternOn(Pen.Style(), n++)) target.vPlot(x, y, rgb); };
    // Each side leaves its last corner to the next one. For a 4 by 3 rectangle that gives 3 + 2 +
    // 3 + 2 = 10 pixels, each corner once.
    for (int x = l; x < r - 1; ++x) walk(x, t);
    for (int y = t; y < b - 1; ++y) walk(r - 1, y);
    for (int x = r - 1; x > l; --x) walk(x, b - 1);
    for (int y = b - 1; y > t; --y) walk(l, y);
    // A single pixel gives all four loops nothing to do, so it is drawn here.
    if (r - l == 1 && b - t == 1) walk(l, t);
    return;
  }
  // The bands are centred on the outermost pixels. With l = 10, r = 20 and width 3, the left band
  // covers 10 - 1 = 9 to 11 and the right one 18 to 20, so a wide pen reaches outside the
  // rectangle.
  const int x0 = iBandStart(l, w), x1 = iBandStart(r - 1, w);
  const int y0 = iBandStart(t, w), y1 = iBandStart(b - 1, w);
  target.vFill(x0, y0, x1 + w, y0 + w, rgb);  // top
  target.vFill(x0, y1, x1 + w, y1 + w, rgb);  // bottom
  target.vFill(x0, y0, x0 + w, y1 + w, rgb);  // left
  target.vFill(x1, y0, x1 + w, y1 + w, rgb);  // right
}

void TCanvas::Ellipse(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  TDrawTarget target(this);
  if (!target || l == r || t == b) return;
  QPainter& painter = target.painter();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Brush.Style() == bsClear ? QBrush(Qt::NoBrush)
                                            : QBrush(QColor::fromRgb(qrgbFromColor(Brush.Color()))));
  if (Pen.Style() == psClear) {
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(l, t, r - l, b - t));
    return;
  }
  const int w = std::max(1, Pen.Width());
  // Width 0 is Qt's cosmetic pen, one pixel wide under any scaling. Dots and dashes apply at this
  // width alone and follow Qt's own patterns, not bPatternOn.
  QPen pen(QColor::fromRgb(qrgbFromColor(Pen.Color())), w == 1 ? 0 : w);
  if (w == 1 && Pen.Style() == psDot) pen.setStyle(Qt::DotLine);
  if (w == 1 && Pen.Style() == psDash) pen.setStyle(Qt::DashLine);
  painter.setPen(pen);
  // A one-pixel outline covers l..r-1; a wider one is centred on that path.
  painter.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
}

void TCanvas::FillRect(const TRect& rect) {
  TDrawTarget target(this);
  if (!target || Brush.Style() == bsClear) return;
  // Corners may come in any order; vFill would take a reversed rectangle as empty.
  target.vFill(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
               std::max(rect.left, rect.right), std::max(rect.top, rect.bottom), qrgbFromColor(Brush.Color()));
}

void TCanvas::TextOut(int x, int y, const String& text) {
  const QFont font = qfontFromFont(Font);
  const QString qtext = qsFromString(text);
  const int w = iTextWidth(font, qtext);
  // The pen ends at the right of the text, at the same y, even when there is no surface to draw
  // on.
  penPos_ = TPoint(x + w, y);
  TDrawTarget target(this);
  if (!target) return;
  if (Brush.Style() != bsClear) {
    // The background goes first, under the text, and before painter() is called, so that vFill can
    // still write the pixels directly.
    target.vFill(x, y, x + w, y + QFontMetrics(font).height(), qrgbFromColor(Brush.Color()));
  }
  vWriteText(target.painter(), font, Font.Color(), x, y, qtext);
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const String& text) {
  const QFont font = qfontFromFont(Font);
  const QString qtext = qsFromString(text);
  penPos_ = TPoint(x + iTextWidth(font, qtext), y);
  TDrawTarget target(this);
  if (!target || rect.Width() <= 0 || rect.Height() <= 0) return;
  // FillRect makes a second target on the same surface. It must finish before painter() below
  // opens one here, as two painters cannot be active on one image.
  if (Brush.Style() != bsClear) FillRect(rect);
  QPainter& painter = target.painter();
  // The clip ends with this target: an image's painter is destroyed, and a lent one is restored.
  painter.setClipRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
  vWriteText(painter, font, Font.Color(), x, y, qtext);
}

int TCanvas::TextWidth(const String& text) {
  return iTextWidth(qfontFromFont(Font), qsFromString(text));
}

int TCanvas::TextHeight(const String& text) {
  // The height of one line in this font, the same for every text.
  return QFontMetrics(qfontFromFont(Font)).height();
}

void TCanvas::Draw(int x, int y, const TGraphic* pGraphic) {
  TDrawTarget target(this);
  if (!target || !pGraphic || pGraphic->Empty()) return;
  QPainter& painter = target.painter();
  // Source mode replaces the pixels instead of blending them with what is there.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(x, y), pGraphic->pGetSurface()->image);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* pSource, const TRect& source) {
  const QImage* pSourceImage = pSource ? pShownImage(pSource->impl_->pSurface) : nullptr;
  TDrawTarget target(this);
  if (!target || !pSourceImage) return;
  // Copying within one bitmap reads from a snapshot.
  const QImage sourceImage = pSourceImage == &impl_->pSurface->image ? pSourceImage->copy() : *pSourceImage;
  QPainter& painter = target.painter();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QRect(dest.left, dest.top, dest.Width(), dest.Height()), sourceImage,
                    QRect(source.left, source.top, source.Width(), source.Height()));
}

TColor TCanvas::Pixels(int x, int y) const {
  const QImage* pImage = pShownImage(impl_->pSurface);
  // -1 answers for a point outside the picture and for a canvas with nothing to read.
  if (!pImage || x < 0 || y < 0 || x >= pImage->width() || y >= pImage->height()) return -1;
  return colorFromQRgb(pImage->pixel(x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  // Neither Pen nor the pen position plays a part here.
  TDrawTarget target(this);
  if (target) target.vPlot(x, y, qrgbFromColor(color));
}

// ---------------------------------------------------------------- graphics

void TGraphic::TSurfaceDeleter::operator()(TSurface* p) const { delete p; }

TGraphic::TGraphic() : surface_(new TSurface) {}
// A deep copy into a surface of its own, so drawing on one graphic never shows in the other.
TGraphic::TGraphic(const TGraphic& other) : surface_(new TSurface) { surface_->image = other.surface_->image.copy(); }
TGraphic::~TGraphic() = default;

int TGraphic::Width() const { return surface_->image.width(); }
int TGraphic::Height() const { return surface_->image.height(); }
bool TGraphic::Empty() const { return surface_->image.isNull(); }

namespace {

// The 64-bit parameters keep the product from overflowing: 100000 by 100000 is already beyond 32
// bits. A picture exactly at a limit passes.
void vCheckPictureSize(std::int64_t width, std::int64_t height) {
  if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels) {
    throw EInvalidGraphic("Picture too large");
  }
}

}  // namespace

TBitmap::TBitmap() : canvas_(std::make_unique<TCanvas>(pSurface())) {}

// Only the pixels are copied; the new canvas starts with its own default pen, brush and font.
TBitmap::TBitmap(const TBitmap& other)
    : TGraphic(other), canvas_(std::make_unique<TCanvas>(pSurface())) {}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // An unchanged size keeps the image as it is. A side of 0 empties the bitmap, after which both
  // Width and Height are 0.
  if (width == Width() && height == Height()) return;
  vCheckPictureSize(width, height);
  pSurface()->image = qimageResized(pSurface()->image, width, height);
}

// Null empties the bitmap. The copy keeps the source's pixel format, which need not be the RGB32
// that SetSize and LoadFromFile produce.
void TBitmap::Assign(const TGraphic* pSource) {
  if (pSource == this) return;
  pSurface()->image = pSource ? pSource->pGetSurface()->image.copy() : QImage();
}

void TBitmap::LoadFromFile(const String& fileName) {
  if (!FileExists(fileName)) throw EInvalidGraphic("Cannot open file \"" + fileName + "\"");
  QImageReader reader(qsFromPath(fileName), "bmp");
  // Together with the "bmp" format above, this stops Qt from choosing another decoder by the
  // file's content.
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  if (!size.isValid()) throw EInvalidGraphic("Bitmap image is not valid");
  // The size comes from the header, so an oversized picture is refused before its pixels are
  // decoded. The bitmap changes in the last step alone, and any failure leaves the old picture in
  // place.
  vCheckPictureSize(size.width(), size.height());
  QImage image = reader.read();
  if (image.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
  pSurface()->image = image.convertToFormat(QImage::Format_RGB32);
}

void TBitmap::SaveToFile(const String& fileName) const {
  // An empty bitmap has nothing to write and raises the same exception as a failed save.
  if (Empty() || !pGetSurface()->image.save(qsFromPath(fileName), "BMP")) {
    throw EInvalidGraphic("Cannot create file \"" + fileName + "\"");
  }
}
