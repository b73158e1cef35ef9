// Colours, pens, brushes, fonts, the drawing canvas and the bitmap, as the
// class library has them. A canvas draws on a bitmap's image in memory, or
// on a painted control's face: straight onto the screen while the control
// paints (see platform/CustomControls.h), the same pixels either way.
//
// Drawing rules the system relies on: a rectangle or ellipse from (l, t) to
// (r, b) covers the pixels l..r-1 and t..b-1; a line leaves out its end
// point; text is placed by the top-left corner of its cell, and the cell is
// filled with the brush colour unless the brush is clear; a pen wider than one
// pixel draws solid, whatever its style.
//
// All classes here are used on the GUI thread, or on a worker thread that
// holds the canvas lock (TCanvas::Lock) of the canvas it draws on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Sets.h"
#include "platform/SysUtils.h"
#include "platform/Types.h"

// Colours are 0x00BBGGRR; a value with the high byte 0xFF names a system
// colour by its index in the low byte.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;

// The plain 0x00BBGGRR value of a colour; system colours take the classic
// desktop scheme's values, so drawings do not depend on the machine's theme.
TColor ColorToRGB(TColor color);
constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}
constexpr std::uint8_t GetRValue(TColor c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GetGValue(TColor c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t GetBValue(TColor c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TPenStyle { psSolid, psDash, psDot, psClear };
enum TBrushStyle { bsSolid, bsClear };

// Raised for a picture file that cannot be read or written.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

class TPen {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  // Below 1 draws as 1.
  int Width() const { return width_; }
  void SetWidth(int width) { width_ = width; }
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style) { style_ = style; }

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
};

class TBrush {
 public:
  TColor Color() const { return color_; }
  // A colour makes a clear brush solid.
  void SetColor(TColor color) {
    color_ = color;
    style_ = bsSolid;
  }
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style) { style_ = style; }

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

// The character height in pixels (Height) or in points at 96 pixels per inch
// (Size); setting one sets the other. Height keeps the class library's sign:
// negative, as Size gives it; either sign draws the same pixel height. The
// default face is Liberation Sans Narrow 8 (11 pixels): as narrow as the
// system font the windows' pixel sizes were laid out for; its bold text is
// drawn in Liberation Sans Bold, whose stems and counters stay apart in
// whole pixels.
//
// OnChange lets the control that owns the font follow every change; a copy
// does not carry it, and assigning a font to another fires the target's.
class TFont {
 public:
  static constexpr const char* kDefaultName = "Liberation Sans Narrow";

  TFont() = default;
  TFont(const TFont& other)
      : name_(other.name_), height_(other.height_), color_(other.color_), style_(other.style_) {}
  TFont& operator=(const TFont& other);

  String Name() const { return name_; }
  void SetName(const String& name);
  int Height() const { return height_; }
  void SetHeight(int height);
  int Size() const;
  void SetSize(int size);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  void Assign(const TFont& other) { *this = other; }

  std::function<void()> OnChange;

 private:
  void vChanged() const;

  String name_ = kDefaultName;
  int height_ = -11;
  TColor color_ = clWindowText;
  TFontStyles style_;
};

// Makes the faces of a font file available to TFont by name; false when the
// file holds no font. Needs the platform application.
bool bAddFontFile(const String& fileName);

// The pixels a canvas draws on; defined inside the platform layer.
struct TSurface;

class TGraphic;

// Draws on a surface that it does not own (a bitmap's or a control's face).
class TCanvas {
 public:
  explicit TCanvas(TSurface* pSurface);
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  ~TCanvas();

  TPen Pen;
  TBrush Brush;
  TFont Font;

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  TPoint PenPos() const { return penPos_; }
  // Fills with the brush and outlines with the pen.
  void Rectangle(int l, int t, int r, int b);
  void Rectangle(const TRect& rect) { Rectangle(rect.left, rect.top, rect.right, rect.bottom); }
  void Ellipse(int l, int t, int r, int b);
  // Fills with the brush only; a clear brush fills nothing.
  void FillRect(const TRect& rect);
  void TextOut(int x, int y, const String& text);
  // TextOut cut at the rectangle's edges; the brush fills the rectangle
  // first unless it is clear.
  void TextRect(const TRect& rect, int x, int y, const String& text);
  int TextWidth(const String& text);
  int TextHeight(const String& text);
  // The graphic with its top-left corner at (x, y), unscaled.
  void Draw(int x, int y, const TGraphic* pGraphic);
  // Copies, scaling when the sizes differ.
  void CopyRect(const TRect& dest, TCanvas* pSource, const TRect& source);
  // The pixel's colour (on a face: as the control shows it now); -1 outside
  // the surface. Writes outside are ignored.
  TColor Pixels(int x, int y) const;
  void SetPixel(int x, int y, TColor color);
  // Serialises drawing on this canvas between threads; recursive.
  void Lock();
  void Unlock();

 private:
  friend struct TCanvasAccess;
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
  TPoint penPos_;
};

// A picture held in memory: bitmap or JPEG image.
class TGraphic {
 public:
  virtual ~TGraphic();
  int Width() const;
  int Height() const;
  bool Empty() const;
  virtual void LoadFromFile(const String& fileName) = 0;
  virtual void SaveToFile(const String& fileName) const = 0;
  virtual TGraphic* pClone() const = 0;
  const TSurface* pGetSurface() const { return surface_.get(); }

 protected:
  TGraphic();
  TGraphic(const TGraphic& other);
  TSurface* pSurface() { return surface_.get(); }

 private:
  struct TSurfaceDeleter {
    void operator()(TSurface* p) const;
  };
  std::unique_ptr<TSurface, TSurfaceDeleter> surface_;
};

// New pixels are white. Files: Windows BMP, read and written; pictures
// beyond kMaxPicturePixels are refused with EInvalidGraphic.
class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap&) = delete;
  ~TBitmap() override;

  // Keeps the pixels that stay inside; negative sizes count as 0.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, Height()); }
  void SetHeight(int height) { SetSize(Width(), height); }
  void Assign(const TGraphic* pSource);
  TCanvas* Canvas() { return canvas_.get(); }
  void LoadFromFile(const String& fileName) override;
  void SaveToFile(const String& fileName) const override;
  TGraphic* pClone() const override { return new TBitmap(*this); }

 private:
  std::unique_ptr<TCanvas> canvas_;
};

// The cap on a loaded picture: a crafted file cannot make the program
// allocate gigabytes.
constexpr std::int64_t kMaxPicturePixels = 40'000'000;
constexpr int kMaxPictureSide = 16384;
