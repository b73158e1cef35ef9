// Test pictures compressed by libjpeg itself: every row of the picture is
// the same row of RGB bytes (width x 3).
#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

// Compresses one row of pixels, written height times, into a JPEG held in memory; row must hold at
// least width * 3 bytes.
inline std::vector<std::uint8_t> jpegOfRows(int width, int height, const std::vector<std::uint8_t>& row) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* pBuffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates one itself and leaves freeing it to the caller.
  jpeg_mem_dest(&info, &pBuffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  // JSAMPROW points to non-const samples, hence the copy.
  std::vector<std::uint8_t> line = row;
  while (info.next_scanline < info.image_height) {
    JSAMPROW pRow = line.data();
    // Each call advances next_scanline, which ends the loop.
    jpeg_write_scanlines(&info, &pRow, 1);
  }
  jpeg_finish_compress(&info);
  // pBuffer and size are final only after jpeg_finish_compress.
  std::vector<std::uint8_t> bytes(pBuffer, pBuffer + size);
  jpeg_destroy_compress(&info);
  std::free(pBuffer);
  return bytes;
}
