// Draws an icon image (a DIB with its AND mask, as stored in RT_ICON resources) on a white
// 17 x 17 canvas at its own size, top-left, and saves the canvas as a Windows bitmap.
#pragma once

#include <array>
#include <cstdint>

#include "core/file_access.h"

namespace zefo {

constexpr int kIconCanvasPixels = 17;

class IconCanvas {
 public:
  IconCanvas();  // white (00FFFFFF)
  // Draws the icon image: 1, 4, 8, 24 and 32 bits per pixel, the AND mask applied as the
  // platform draws icons (screen AND mask, then XOR colour), 32-bit images with an alpha
  // channel blended over the canvas. False for images that cannot be drawn (PNG, damaged).
  bool Draw(const Bytes& image);
  // The canvas as a bitmap file of 938 bytes: BITMAPFILEHEADER, BITMAPINFOHEADER (40 bytes,
  // 17 x 17, 24 bits per pixel, BI_RGB, image size 884, no resolution, no palette), rows
  // bottom-up, pixels B G R, each row padded to 52 bytes. Of the formats a display could
  // give, only 24 bits per pixel can reach the power sums of the listed icon fingerprints
  // (a 32-bit canvas tops out below several of them).
  Bytes SaveBitmap() const;
  uint32_t Pixel(int x, int y) const { return pixels_[y * kIconCanvasPixels + x]; }

 private:
  std::array<uint32_t, kIconCanvasPixels * kIconCanvasPixels> pixels_;  // 0x00RRGGBB, top row first
};

}  // namespace zefo
