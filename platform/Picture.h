// The class library's picture: holds one graphic (bitmap or JPEG image),
// loaded by the file's extension.
#pragma once

#include <memory>

#include "platform/Graphics.h"

// Owns its graphic. GUI thread.
class TPicture {
 public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // Null while the picture is empty.
  TGraphic* Graphic() const { return graphic_.get(); }
  // Stores a copy of the graphic; null empties the picture.
  void SetGraphic(const TGraphic* pGraphic);
  // The picture as a bitmap: a picture that holds none is given a new empty
  // bitmap, its former graphic released.
  TBitmap* Bitmap();
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }
  // ".bmp" gives a bitmap, ".jpg", ".jpeg", ".jpe" and ".jfif" a JPEG image
  // (letter case ignored); any other extension, and a file its reader
  // refuses, raise EInvalidGraphic and leave the picture as it was.
  void LoadFromFile(const String& fileName);
  // Raises EInvalidGraphic for an empty picture or a write error.
  void SaveToFile(const String& fileName) const;

 private:
  std::unique_ptr<TGraphic> graphic_;
};
