#include "platform/ImgList.h"

#include <algorithm>

void TImageList::SetSize(int width, int height) {
  m_iWidth = std::max(width, 0);
  m_iHeight = std::max(height, 0);
  m_Images.clear();
}

int TImageList::Add(const TBitmap* pImage) {
  auto pCopy = std::make_unique<TBitmap>();
  pCopy->SetSize(m_iWidth, m_iHeight);
  if (pImage != nullptr) pCopy->Canvas()->Draw(0, 0, pImage);
  m_Images.push_back(std::move(pCopy));
  return Count() - 1;
}

void TImageList::Draw(TCanvas* pCanvas, int x, int y, int index) const {
  if (pCanvas == nullptr || index < 0 || index >= Count()) return;
  pCanvas->Draw(x, y, m_Images[static_cast<std::size_t>(index)].get());
}
