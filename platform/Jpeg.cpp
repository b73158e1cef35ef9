#include "platform/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/GraphicsInternal.h"

namespace {

// Files beyond this are no map picture; the pixel cap decides the rest.
constexpr std::size_t kMaxJpegFileBytes = 64u * 1024u * 1024u;
// A progressive file may hold any number of scans; hostile ones use that to
// spin the decoder for minutes.
constexpr int kMaxScans = 256;

struct TJpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg's default handler ends the process; this one returns to the decoder's
// caller with the message kept.
void vErrorExit(j_common_ptr pInfo) {
  auto* pError = reinterpret_cast<TJpegError*>(pInfo->err);
  pError->manager.format_message(pInfo, pError->message);
  std::longjmp(pError->jump, 1);
}

// Warnings (damaged but decodable data) are not printed.
void vOutputMessage(j_common_ptr) {}

void vProgress(j_common_ptr pInfo) {
  auto* pDecoder = reinterpret_cast<j_decompress_ptr>(pInfo);
  if (pDecoder->input_scan_number > kMaxScans) {
    auto* pError = reinterpret_cast<TJpegError*>(pInfo->err);
    std::snprintf(pError->message, sizeof pError->message, "too many scans");
    std::longjmp(pError->jump, 1);
  }
}

// Only trivially destructible locals live across setjmp here, as longjmp requires.
// Returns false with the message in pError on failure; pImage gets the pixels.
bool bDecode(const std::uint8_t* pData, std::size_t size, TJpegError* pError, QImage* pImage) {
  jpeg_decompress_struct info;
  jpeg_progress_mgr progress;
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&pError->manager);
  pError->manager.error_exit = vErrorExit;
  pError->manager.output_message = vOutputMessage;
  pError->message[0] = '\0';
  if (setjmp(pError->jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  progress.progress_monitor = vProgress;
  info.progress = &progress;
  jpeg_mem_src(&info, pData, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  const std::int64_t width = info.image_width;
  const std::int64_t height = info.image_height;
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
      width * height > kMaxPicturePixels) {
    std::snprintf(pError->message, sizeof pError->message, "picture too large");
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3) {
    std::snprintf(pError->message, sizeof pError->message, "unsupported colour format");
    jpeg_destroy_decompress(&info);
    return false;
  }
  *pImage = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                   QImage::Format_RGB888);
  if (pImage->isNull()) {
    std::snprintf(pError->message, sizeof pError->message, "out of memory");
    jpeg_destroy_decompress(&info);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pImage->scanLine(static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

void TJPEGImage::LoadFromBytes(const std::uint8_t* pData, std::size_t size) {
  if (size == 0 || size > kMaxJpegFileBytes) throw EInvalidGraphic("JPEG error: bad file size");
  TJpegError error;
  QImage image;
  if (!bDecode(pData, size, &error, &image)) {
    throw EInvalidGraphic(String("JPEG error: ") + error.message);
  }
  pSurface()->image = image.convertToFormat(QImage::Format_RGB32);
}

void TJPEGImage::LoadFromFile(const String& fileName) {
  std::ifstream file(fileName, std::ios::binary | std::ios::ate);
  if (!file) throw EInvalidGraphic("Cannot open file \"" + fileName + "\"");
  const std::streamoff size = file.tellg();
  if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxJpegFileBytes) {
    throw EInvalidGraphic("JPEG error: bad file size");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) {
    throw EInvalidGraphic("Cannot open file \"" + fileName + "\"");
  }
  LoadFromBytes(bytes.data(), bytes.size());
}

void TJPEGImage::SaveToFile(const String& fileName) const {
  throw EInvalidGraphic("Cannot create file \"" + fileName + "\": JPEG pictures are only read");
}
