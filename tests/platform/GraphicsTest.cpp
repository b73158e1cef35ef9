/*
 * Draws on a small bitmap and reads single pixels back to pin down which ones each canvas
 * operation touches, then checks loading and saving of pictures. Each test gets a fresh bitmap,
 * its canvas and a temporary directory from the fixture. Two helpers carry the larger checks: one
 * counts the closed gaps in drawn text, the other makes solid-colour JPEG data in memory. The text
 * checks depend on the font in use, so the bold test pins it before drawing.
 */
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/Jpeg.h"
#include "platform/Picture.h"
#include "tests/components/PinnedFont.h"
#include "tests/platform/JpegWriter.h"

namespace {

class GraphicsTest : public ::testing::Test {
 protected:
  GraphicsTest() {
    bitmap.SetSize(20, 20);
    // Borrowed from the bitmap, and still used by the text tests after they resize it.
    canvas = bitmap.Canvas();
    char pattern[] = "/tmp/graphicsXXXXXX";
    dir = mkdtemp(pattern);
  }
  // The destructor also runs after a failed assertion, so the directory does not stay behind.
  ~GraphicsTest() override { std::filesystem::remove_all(dir); }

  TBitmap bitmap;
  TCanvas* canvas;
  String dir;
};

TEST_F(GraphicsTest, NewBitmapIsWhiteAndOutsideReadsMinusOne) {
  EXPECT_EQ(canvas->Pixels(0, 0), clWhite);
  // Valid pixels run from 0 to 19; beyond them -1 is returned, which cannot be mistaken for a
  // colour such as black, 0.
  EXPECT_EQ(canvas->Pixels(20, 0), -1);
  EXPECT_EQ(canvas->Pixels(-1, 5), -1);
}

TEST_F(GraphicsTest, RectangleCoversLeftToRightLessOne) {
  canvas->Pen.SetColor(clBlue);
  canvas->Brush.SetColor(clRed);
  // Right and bottom are exclusive: the outline runs through columns 2 and 7 and rows 3 and 8, so
  // (7, 8) is the last blue corner and (8, 8) stays white.
  canvas->Rectangle(2, 3, 8, 9);
  const struct { int x, y; TColor c; } probes[] = {
      {2, 3, clBlue}, {7, 8, clBlue}, {8, 8, clWhite}, {7, 9, clWhite}, {1, 3, clWhite},
      {4, 5, clRed},  {2, 5, clBlue}, {7, 5, clBlue},
  };
  for (const auto& p : probes) EXPECT_EQ(canvas->Pixels(p.x, p.y), p.c) << p.x << "," << p.y;
  canvas->Brush.SetStyle(bsClear);
  canvas->Pen.SetColor(clLime);
  canvas->Rectangle(2, 3, 8, 9);
  EXPECT_EQ(canvas->Pixels(4, 5), clRed);  // a clear brush fills nothing
  EXPECT_EQ(canvas->Pixels(2, 3), clLime);
}

TEST_F(GraphicsTest, LineLeavesOutItsEndPointAndDotsAlternate) {
  canvas->Pen.SetColor(clBlack);
  canvas->MoveTo(2, 2);
  // Columns 2 to 9 are drawn, but the pen position moves to 10, so a following LineTo starts on
  // the pixel left out here.
  canvas->LineTo(10, 2);
  EXPECT_EQ(canvas->Pixels(2, 2), clBlack);
  EXPECT_EQ(canvas->Pixels(9, 2), clBlack);
  EXPECT_EQ(canvas->Pixels(10, 2), clWhite);
  EXPECT_EQ(canvas->PenPos(), TPoint(10, 2));
  canvas->Pen.SetStyle(psDot);
  canvas->MoveTo(2, 5);
  canvas->LineTo(10, 5);
  EXPECT_EQ(canvas->Pixels(2, 5), clBlack);
  EXPECT_EQ(canvas->Pixels(3, 5), clWhite);
  EXPECT_EQ(canvas->Pixels(4, 5), clBlack);
}

TEST_F(GraphicsTest, EllipseFillsInsideAndLeavesCorners) {
  canvas->Pen.SetColor(clBlack);
  canvas->Brush.SetColor(clRed);
  canvas->Ellipse(0, 0, 20, 20);
  EXPECT_EQ(canvas->Pixels(10, 10), clRed);
  EXPECT_EQ(canvas->Pixels(0, 0), clWhite);
  EXPECT_EQ(canvas->Pixels(19, 19), clWhite);
  // The ellipse touches the edge of its box at the middle of the top row, while the corners stay
  // outside it.
  EXPECT_EQ(canvas->Pixels(10, 0), clBlack);
}

TEST_F(GraphicsTest, TextCellIsOpaqueUnlessTheBrushIsClear) {
  bitmap.SetSize(100, 40);
  canvas->Font.SetColor(clBlack);
  canvas->Brush.SetColor(clYellow);
  // Underscores have their ink low in the cell, so the top left corner shows the background and
  // not a glyph. The cell size depends on the font, so the probes are worked out from the measured
  // width and height.
  const int w = canvas->TextWidth("__");
  const int h = canvas->TextHeight("__");
  ASSERT_GT(w, 0);
  canvas->TextOut(10, 10, "__");
  EXPECT_EQ(canvas->Pixels(10, 10), clYellow);
  EXPECT_EQ(canvas->Pixels(10 + w, 10), clWhite);
  EXPECT_EQ(canvas->Pixels(10, 10 + h), clWhite);
  canvas->Brush.SetStyle(bsClear);
  canvas->TextOut(50, 10, "__");
  EXPECT_EQ(canvas->Pixels(50, 10), clWhite);
}

// The background regions that the text's ink encloses (counters of "o",
// "%"), found by filling the background from the bitmap's edge.
int iEnclosedGaps(TCanvas* pCanvas, int iWidth, int iHeight) {
  // One mark for each pixel, row by row: in a picture 80 wide, (3, 2) is at 2 * 80 + 3 = 163.
  std::vector<int> seen(static_cast<std::size_t>(iWidth * iHeight), 0);
  int iGaps = 0;
  for (int y0 = 0; y0 < iHeight; ++y0) {
    for (int x0 = 0; x0 < iWidth; ++x0) {
      // A fill marks its whole region before the scan goes on, so a later pixel of that region is
      // skipped here and the region is counted once.
      if (seen[static_cast<std::size_t>(y0 * iWidth + x0)] != 0 || pCanvas->Pixels(x0, y0) != clWhite) continue;
      bool bReachesEdge = false;
      std::vector<TPoint> todo{TPoint(x0, y0)};
      seen[static_cast<std::size_t>(y0 * iWidth + x0)] = 1;
      while (!todo.empty()) {
        const TPoint p = todo.back();
        todo.pop_back();
        // The fill goes on after it has reached the edge; stopping early would leave unmarked
        // pixels that could later pass for a closed gap.
        bReachesEdge = bReachesEdge || p.x == 0 || p.y == 0 || p.x == iWidth - 1 || p.y == iHeight - 1;
        // Only the four direct neighbours count. A diagonal step could slip between two ink pixels
        // that touch at their corners and open a gap that the stroke closes.
        for (const TPoint next : {TPoint(p.x + 1, p.y), TPoint(p.x - 1, p.y), TPoint(p.x, p.y + 1), TPoint(p.x, p.y - 1)}) {
          if (next.x < 0 || next.y < 0 || next.x >= iWidth || next.y >= iHeight) continue;
          int& iSeen = seen[static_cast<std::size_t>(next.y * iWidth + next.x)];
          if (iSeen != 0 || pCanvas->Pixels(next.x, next.y) != clWhite) continue;
          // Marked when queued, not when taken out, so a pixel is never queued twice.
          iSeen = 1;
          todo.push_back(next);
        }
      }
      iGaps += bReachesEdge ? 0 : 1;
    }
  }
  return iGaps;
}

// Bold in the default face at the windows' sizes (labels and lamp texts 11
// pixels, the "Operation" lamp 13): two-pixel stems, in whole pixels, and
// glyphs whose inner gaps stay open, so "[%]" and "Counter" read as such.
TEST_F(GraphicsTest, BoldTextHasTwoPixelStemsAndOpenCountersInWholePixels) {
  vPinTestFont();
  constexpr int kWidth = 80;
  constexpr int kHeight = 24;
  bitmap.SetSize(kWidth, kHeight);
  canvas->Font.SetColor(clBlack);
  const auto vWrite = [&](int iHeight, TFontStyles style, const String& text) {
    // From the second call on, the brush is still clear from the last one, so the wipe relies on
    // SetColor making it fill again. It is set clear afterwards so that the text leaves its
    // surroundings untouched.
    canvas->Brush.SetColor(clWhite);
    canvas->FillRect(TRect(0, 0, kWidth, kHeight));
    canvas->Brush.SetStyle(bsClear);
    canvas->Font.SetHeight(-iHeight);
    canvas->Font.SetStyle(style);
    canvas->TextOut(4, 4, text);
  };
  // The columns that hold ink of a stem; every pixel is the font's colour or
  // the background's.
  const auto stemColumns = [&](int iHeight, TFontStyles style) {
    // The letter is a single upright stroke, so the number of columns with ink is the stem's
    // width.
    vWrite(iHeight, style, "l");
    int iColumns = 0;
    for (int x = 0; x < kWidth; ++x) {
      bool bInk = false;
      for (int y = 0; y < kHeight; ++y) {
        const TColor pixel = canvas->Pixels(x, y);
        // A grey pixel from smoothed text would fail here; it would also blur the count of
        // columns.
        EXPECT_TRUE(pixel == clBlack || pixel == clWhite) << x << "," << y;
        bInk = bInk || pixel == clBlack;
      }
      iColumns += bInk ? 1 : 0;
    }
    return iColumns;
  };
  const struct {
    String text;
    int iGaps;  // at least
  } cases[] = {{"[%]", 2}, {"o", 1}, {"Counter", 1}};
  for (const int iHeight : {11, 13}) {
    SCOPED_TRACE(iHeight);
    EXPECT_EQ(stemColumns(iHeight, TFontStyles{}), 1);
    EXPECT_EQ(stemColumns(iHeight, TFontStyles{fsBold}), 2);
    for (const auto& c : cases) {
      vWrite(iHeight, TFontStyles{fsBold}, c.text);
      // A lower bound, since other glyphs may close gaps as well: "Counter" has both an o and an
      // e, and one gap is enough.
      EXPECT_GE(iEnclosedGaps(canvas, kWidth, kHeight), c.iGaps) << c.text;
    }
  }
}

TEST_F(GraphicsTest, SystemColoursMapToFixedValues) {
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  // Red is the lowest byte of a TColor and blue the third, the reverse of the usual RRGGBB
  // notation.
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
  canvas->Brush.SetColor(clBtnFace);
  canvas->FillRect(TRect(0, 0, 2, 2));
  EXPECT_EQ(canvas->Pixels(1, 1), RGB(240, 240, 240));
}

TEST_F(GraphicsTest, BitmapFileRoundTripAndPictureByExtension) {
  canvas->SetPixel(3, 4, clFuchsia);
  const String file = dir + "/p.bmp";
  bitmap.SaveToFile(file);
  TPicture picture;
  picture.LoadFromFile(file);
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Width(), 20);
  EXPECT_EQ(picture.Bitmap()->Canvas()->Pixels(3, 4), clFuchsia);
  EXPECT_THROW(picture.LoadFromFile(dir + "/p.gif"), EInvalidGraphic);
  EXPECT_THROW(picture.LoadFromFile(dir + "/missing.bmp"), EInvalidGraphic);
  EXPECT_EQ(picture.Width(), 20);  // unchanged after a failed load
}

// A solid-colour JPEG made by libjpeg itself.
std::vector<std::uint8_t> jpegOf(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // One row is enough because the lines of a solid picture are alike. Pixel x starts at byte 3 *
  // x, so a row 16 pixels wide takes 48 bytes.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  for (int x = 0; x < width; ++x) {
    row[x * 3] = r;
    row[x * 3 + 1] = g;
    row[x * 3 + 2] = b;
  }
  return jpegOfRows(width, height, row);
}

TEST_F(GraphicsTest, JpegDecodesAndBadFilesRaiseWithoutEndingTheProcess) {
  const std::vector<std::uint8_t> good = jpegOf(16, 8, 255, 0, 0);
  TJPEGImage image;
  image.LoadFromBytes(good.data(), good.size());
  EXPECT_EQ(image.Width(), 16);
  EXPECT_EQ(image.Height(), 8);
  TBitmap copy;
  copy.Assign(&image);
  // JPEG is lossy, so the colour is checked within bounds: red 255 must stay above 240 and green 0
  // below 16.
  EXPECT_GT(GetRValue(copy.Canvas()->Pixels(8, 4)), 240);
  EXPECT_LT(GetGValue(copy.Canvas()->Pixels(8, 4)), 16);

  // Twenty bytes end long before any picture data, and the second block lacks the marker a JPEG
  // starts with.
  const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 20);
  const std::vector<std::uint8_t> garbage(64, 0x5A);
  for (const auto* pBytes : {&truncated, &garbage}) {
    TJPEGImage bad;
    // By default libjpeg ends the process on a fatal error, so an exception arriving here also
    // shows that the decoder handles such errors itself.
    EXPECT_THROW(bad.LoadFromBytes(pBytes->data(), pBytes->size()), EInvalidGraphic);
  }
  // A header announcing a picture beyond the cap is refused before decoding.
  const std::vector<std::uint8_t> huge = jpegOf(kMaxPictureSide + 1, 1, 0, 0, 0);
  // The picture is one pixel too wide but only one high, so the cap holds for a single side and
  // not just for the area.
  TJPEGImage big;
  EXPECT_THROW(big.LoadFromBytes(huge.data(), huge.size()), EInvalidGraphic);

  const String file = dir + "/p.jpg";
  FILE* pFile = std::fopen(file.c_str(), "wb");
  std::fwrite(good.data(), 1, good.size(), pFile);
  // Closing writes out the buffered bytes, so it has to come before the picture is loaded.
  std::fclose(pFile);
  TPicture picture;
  picture.LoadFromFile(file);
  EXPECT_EQ(picture.Width(), 16);
}

}  // namespace
