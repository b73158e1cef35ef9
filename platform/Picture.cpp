/*
 * Keeps one owned graphic and replaces it whole, by a clone, a new bitmap or a loaded file, so a
 * pointer handed out earlier dangles after a replacement.
 */
#include "platform/Picture.h"

#include "platform/Jpeg.h"

void TPicture::SetGraphic(const TGraphic* pGraphic) {
  // The clone is made before the old graphic is deleted, so the picture's own graphic can be
  // passed.
  graphic_.reset(pGraphic ? pGraphic->pClone() : nullptr);
}

TBitmap* TPicture::Bitmap() {
  auto* pBitmap = dynamic_cast<TBitmap*>(graphic_.get());
  if (!pBitmap) {
    pBitmap = new TBitmap;
    graphic_.reset(pBitmap);
  }
  return pBitmap;
}

void TPicture::LoadFromFile(const String& fileName) {
  const String ext = LowerCase(ExtractFileExt(fileName));
  std::unique_ptr<TGraphic> graphic;
  if (ext == ".bmp") {
    graphic = std::make_unique<TBitmap>();
  } else if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif") {
    graphic = std::make_unique<TJPEGImage>();
  } else {
    throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
  }
  // Loading into the local first keeps graphic_ intact if this throws.
  graphic->LoadFromFile(fileName);
  graphic_ = std::move(graphic);
}

void TPicture::SaveToFile(const String& fileName) const {
  if (!graphic_) throw EInvalidGraphic("Cannot create file \"" + fileName + "\": empty picture");
  graphic_->SaveToFile(fileName);
}
