#include "platform/Picture.h"

#include "platform/Jpeg.h"

namespace {

// The extension with its dot, from the last dot of the file name on.
String strExtensionOf(const String& fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  const std::size_t dot = fileName.find_last_of('.');
  if (dot == String::npos || (slash != String::npos && dot < slash)) return "";
  return fileName.substr(dot);
}

}  // namespace

void TPicture::SetGraphic(const TGraphic* pGraphic) {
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
  const String ext = LowerCase(strExtensionOf(fileName));
  std::unique_ptr<TGraphic> graphic;
  if (ext == ".bmp") {
    graphic = std::make_unique<TBitmap>();
  } else if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif") {
    graphic = std::make_unique<TJPEGImage>();
  } else {
    throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
  }
  graphic->LoadFromFile(fileName);
  graphic_ = std::move(graphic);
}

void TPicture::SaveToFile(const String& fileName) const {
  if (!graphic_) throw EInvalidGraphic("Cannot create file \"" + fileName + "\": empty picture");
  graphic_->SaveToFile(fileName);
}
