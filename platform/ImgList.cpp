/*
 * Settles transparency when a picture is added, so drawing needs no mask. Both add methods let
 * iAddCopy append a bitmap of the list's size and then clear the transparent pixels in that last
 * entry. An index is a position in the list and holds until the list is cleared, which SetSize
 * also does.
 */
#include "platform/ImgList.h"

#include <QPainter>
#include <algorithm>

#include "platform/GraphicsInternal.h"

namespace {

// The image behind a bitmap of the list, kept with an alpha channel.
QImage& qimageOf(const TBitmap* pBitmap) {
  return TCanvasAccess::pGetSurface(const_cast<TBitmap*>(pBitmap)->Canvas())->image;
}

}  // namespace

void TImageList::SetSize(int width, int height) {
  m_iWidth = std::max(width, 0);
  m_iHeight = std::max(height, 0);
  m_Images.clear();
}

int TImageList::iAddCopy(const TBitmap* pImage) {
  auto pCopy = std::make_unique<TBitmap>();
  pCopy->SetSize(m_iWidth, m_iHeight);
  if (pImage != nullptr) pCopy->Canvas()->Draw(0, 0, pImage);
  QImage& image = qimageOf(pCopy.get());
  // The alpha channel must exist before the add methods write transparent pixels into this entry.
  image = image.convertToFormat(QImage::Format_ARGB32);
  m_Images.push_back(std::move(pCopy));
  return Count() - 1;
}

int TImageList::Add(const TBitmap* pImage, const TBitmap* pMask) {
  const int index = iAddCopy(pImage);
  if (pMask == nullptr || pMask->Empty()) return index;
  QImage& image = qimageOf(m_Images.back().get());
  const QImage& mask = pMask->pGetSurface()->image;
  // Pixels beyond a smaller mask stay drawn: an 8 x 8 mask on a 16 x 16 entry reaches only its
  // top-left quarter.
  for (int y = 0; y < std::min(image.height(), mask.height()); ++y) {
    for (int x = 0; x < std::min(image.width(), mask.width()); ++x) {
      if ((mask.pixel(x, y) & 0x00FFFFFF) != 0) image.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
  }
  return index;
}

int TImageList::AddMasked(const TBitmap* pImage, TColor maskColor) {
  const int index = iAddCopy(pImage);
  QImage& image = qimageOf(m_Images.back().get());
  // The comparison below covers alpha too, so the sought colour is made opaque.
  const QRgb transparent = qrgbFromColor(maskColor) | 0xFF000000u;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == transparent) image.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
  }
  return index;
}

void TImageList::Draw(TCanvas* pCanvas, int x, int y, int index) const {
  const TBitmap* pImage = pGetImage(index);
  TDrawTarget target(pCanvas);
  if (pImage == nullptr || !target) return;
  target.painter().drawImage(QPoint(x, y), qimageOf(pImage));
}

const TBitmap* TImageList::pGetImage(int index) const {
  return index >= 0 && index < Count() ? m_Images[static_cast<std::size_t>(index)].get() : nullptr;
}
