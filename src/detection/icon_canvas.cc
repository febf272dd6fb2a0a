/*
 * Renders one icon image onto a fixed 17 x 17 canvas and writes the canvas out as a 24-bit bitmap
 * file. Draw reads the image header and locates the palette, colour rows and AND mask rows from
 * the header size, bit depth and width. It then writes each pixel over what the canvas already
 * holds, either alpha-blended or through the mask. Only the top-left 17 x 17 pixels of the image
 * are drawn, and canvas pixels the image does not cover keep their colour. SaveBitmap writes out
 * those pixels.
 */
#include "detection/icon_canvas.h"

#include <algorithm>

namespace zefo {
namespace {

// Reads n bytes at at as a little-endian number, so bytes 28 00 00 00 give 40; it does no bounds
// check of its own.
uint32_t Le(const Bytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

}  // namespace

IconCanvas::IconCanvas() { pixels_.fill(0x00FFFFFF); }

bool IconCanvas::Draw(const Bytes& img) {
  if (img.size() < 40 || Le(img, 0, 4) < 40) return false;  // also refuses PNG images
  const uint32_t header = Le(img, 0, 4);
  const int32_t width = static_cast<int32_t>(Le(img, 4, 4));
  const int32_t height = static_cast<int32_t>(Le(img, 8, 4)) / 2;  // XOR and AND halves
  const uint32_t bpp = Le(img, 14, 2), compression = Le(img, 16, 4), used = Le(img, 32, 4);
  if (width <= 0 || height <= 0 || width > 1024 || height > 1024 || compression != 0) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  // Palette entries exist only up to 8 bits per pixel: the header's used count when it is nonzero
  // and below 2^bpp, else 2^bpp, so 4 bpp with used 0 gives 16 entries of 4 bytes each.
  const size_t colors = bpp <= 8 ? (used && used < (1u << bpp) ? used : 1u << bpp) : 0;
  const size_t palette = header, xor_at = palette + colors * 4;
  // Rows are padded to 4-byte multiples: 16 pixels at 4 bpp take 8 bytes, and their 1-bit mask row
  // takes 4 bytes.
  const size_t xor_stride = (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
  const size_t and_stride = (static_cast<size_t>(width) + 31) / 32 * 4;
  const size_t and_at = xor_at + xor_stride * static_cast<size_t>(height);
  if (and_at > img.size()) return false;
  // The colour rows must fit whole, while a mask cut short is ignored and every pixel is drawn
  // opaque.
  const bool has_mask = and_at + and_stride * static_cast<size_t>(height) <= img.size();
  bool alpha = false;
  // Alpha blending is used only when some alpha byte is nonzero; otherwise a 32-bit image goes
  // through the mask like the others.
  if (bpp == 32) {
    for (size_t i = xor_at + 3; i < and_at; i += 4) alpha |= img[i] != 0;
  }
  const int w = std::min(width, kIconCanvasPixels), h = std::min(height, kIconCanvasPixels);
  for (int y = 0; y < h; ++y) {
    const size_t row = static_cast<size_t>(height - 1 - y);  // bottom-up
    const size_t xr = xor_at + row * xor_stride, ar = and_at + row * and_stride;
    for (int x = 0; x < w; ++x) {
      uint32_t color = 0, a = 255;
      if (bpp == 32) {
        color = Le(img, xr + x * 4, 3);
        a = img[xr + x * 4 + 3];
      } else if (bpp == 24) {
        color = Le(img, xr + x * 3, 3);
      } else {
        const size_t bit = static_cast<size_t>(x) * bpp;
        // For 4 bpp and x = 1 this is bit 4 of the row, so byte 0 is shifted by 0, which keeps its
        // low nibble.
        const uint32_t index = (img[xr + bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // Pixels of earlier rows are already on the canvas when this refuses the image.
        if (index >= colors) return false;
        color = Le(img, palette + index * 4, 3);
      }
      uint32_t& dst = pixels_[y * kIconCanvasPixels + x];
      if (alpha) {
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          const uint32_t s = (color >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
          // Per channel with rounding: source 255 over destination 0 at alpha 128 gives 32767 /
          // 255, which is 128.
          out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
        }
        dst = out;
      } else {
        const bool transparent = has_mask && ((img[ar + x / 8] >> (7 - x % 8)) & 1);
        // A set mask bit keeps the canvas pixel XOR colour; a clear bit, or no mask, gives the
        // colour alone.
        dst = ((transparent ? dst : 0) ^ color) & 0x00FFFFFF;
      }
    }
  }
  return true;
}

Bytes IconCanvas::SaveBitmap() const {
  constexpr uint32_t kStride = (kIconCanvasPixels * 3 + 3) / 4 * 4;
  constexpr uint32_t kPixelBytes = kStride * kIconCanvasPixels;
  Bytes b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put('B' | 'M' << 8, 2);
  put(54 + kPixelBytes, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(kIconCanvasPixels, 4);
  put(kIconCanvasPixels, 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(kPixelBytes, 4);
  put(0, 4);
  put(0, 4);
  put(0, 4);
  put(0, 4);
  // The bottom row is written first, and the three low bytes of 0x00RRGGBB go out low first, as B,
  // G, R.
  for (int y = kIconCanvasPixels - 1; y >= 0; --y) {
    for (int x = 0; x < kIconCanvasPixels; ++x) put(Pixel(x, y), 3);
    for (uint32_t pad = kIconCanvasPixels * 3; pad < kStride; ++pad) b.push_back(0);
  }
  return b;
}

}  // namespace zefo
