// The class library's image list: pictures of one size, reached by index.
#pragma once

#include <memory>
#include <vector>

#include "platform/Classes.h"
#include "platform/Graphics.h"

// Keeps copies of the bitmaps added to it, each cut or padded (white) to
// Width x Height, with the pixels its mask marks transparent: those are not
// drawn, so the canvas beneath shows through. GUI thread only.
class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* AOwner) : TComponent(AOwner) {}

  int Width() const { return m_iWidth; }
  int Height() const { return m_iHeight; }
  // Clears the list, as the class library does on a size change.
  void SetSize(int width, int height);
  int Count() const { return static_cast<int>(m_Images.size()); }
  // The index of the new image. A mask, as in the class library, marks the
  // transparent pixels white (any colour but black) and the drawn ones black;
  // none draws every pixel.
  int Add(const TBitmap* pImage, const TBitmap* pMask = nullptr);
  // The pixels of maskColor are transparent.
  int AddMasked(const TBitmap* pImage, TColor maskColor);
  void Clear() { m_Images.clear(); }
  // Draws the image at the index with its top-left corner at (x, y).
  void Draw(TCanvas* pCanvas, int x, int y, int index) const;
  // For the platform layer's own code: the image at the index, with its
  // transparent pixels see-through; null past the end.
  const TBitmap* pGetImage(int index) const;

 private:
  int iAddCopy(const TBitmap* pImage);

  int m_iWidth = 16;
  int m_iHeight = 16;
  std::vector<std::unique_ptr<TBitmap>> m_Images;
};
