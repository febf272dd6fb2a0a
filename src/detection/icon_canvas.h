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
  // The canvas as a bitmap file: BITMAPFILEHEADER, BITMAPINFOHEADER (40 bytes, 17 x 17,
  // 32 bits per pixel, BI_RGB, no resolution, no palette), rows bottom-up, pixels B G R 0.
  Bytes SaveBitmap() const;
  uint32_t Pixel(int x, int y) const { return pixels_[y * kIconCanvasPixels + x]; }

 private:
  std::array<uint32_t, kIconCanvasPixels * kIconCanvasPixels> pixels_;  // 0x00RRGGBB, top row first
};

}  // namespace zefo
