// The class library's JPEG picture: a file decoded by libjpeg into pixels.
#pragma once

#include "platform/Graphics.h"

// Loading decodes the whole file at once. A damaged, truncated or hostile
// file raises EInvalidGraphic ("JPEG error: ..."); it never ends the
// process. Pictures beyond the platform's picture cap are refused the same
// way, before their pixels are allocated. Saving is not offered (the system
// stores only bitmaps) and raises EInvalidGraphic.
class TJPEGImage : public TGraphic {
 public:
  TJPEGImage() = default;
  TJPEGImage(const TJPEGImage& other) = default;
  void LoadFromFile(const String& fileName) override;
  // Decodes a JPEG held in memory.
  void LoadFromBytes(const std::uint8_t* pData, std::size_t size);
  void SaveToFile(const String& fileName) const override;
  TGraphic* pClone() const override { return new TJPEGImage(*this); }
};
