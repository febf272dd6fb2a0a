// Arbitrary bytes as an icon image drawn on the canvas.
#include "detection/icon_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zefo::IconCanvas canvas;
  if (canvas.Draw(zefo::Bytes(data, data + size)) && canvas.SaveBitmap().size() != 938) __builtin_trap();
  return 0;
}
