/*
 * Keeps the nine option values, starting from the design values, and moves them to and from the
 * settings file. Loading removes the XOR layer, decodes the HE3 container, and sets boxes in order
 * from carriage-return-ended pieces through Set, so each box's reaction runs. Saving writes the
 * same pieces, then encodes and encrypts them and replaces the file whole.
 */
#include "core/settings.h"

#include "core/file_helpers.h"
#include "core/he3.h"
#include "core/xor_codec.h"

namespace zefo {
namespace {

// One value per box, box 1 first: only boxes 3 and 6 start checked.
constexpr std::array<int, kOptionCount> kDesignValues = {0, 0, 1, 0, 0, 1, 0, 0, 0};

// A whole number from 0 to 2, blanks around it allowed; -1 otherwise.
int ParseBoxValue(const std::string& piece) {
  size_t b = piece.find_first_not_of(' ');
  size_t e = piece.find_last_not_of(' ');
  if (b == std::string::npos) return -1;
  int v = 0;
  // Stopping once the running value passes 2 also keeps long digit runs from overflowing; e.g.
  // "12" fails at 12, and " 1 1" fails at its inner blank.
  for (size_t i = b; i <= e; ++i) {
    if (piece[i] < '0' || piece[i] > '9') return -1;
    v = v * 10 + (piece[i] - '0');
    if (v > 2) return -1;
  }
  return v;
}

}  // namespace

Settings::Settings() : values_(kDesignValues) {}

bool Settings::Set(int box, int value) {
  // An unchanged value returns false before the reaction, which is why LoadSettings calls
  // on_change only for boxes that differ.
  if (box < 1 || box > kOptionCount || values_[box - 1] == value) return false;
  values_[box - 1] = value;
  const bool reacts = box == 3 || box == 6 || box == 7;
  // For boxes 3, 6 and 7 only a 1 stays; a 2 from the file is stored as 0.
  if (reacts && value != 1) values_[box - 1] = 0;
  return true;
}

std::string Settings::ToText() const {
  std::string r;
  for (int i = 0; i < kOptionCount; ++i) {
    if (i) r += ' ';
    r += std::to_string(values_[i]);
  }
  return r;
}

bool LoadSettings(FileAccess& fa, const std::string& path, Settings* settings,
                  const std::function<void(int box)>& on_change) {
  if (!FileExists(*fa.fs(), path)) return false;
  int32_t h = OpenFileForRead(fa, path);
  Bytes buf;
  int32_t size = FileLength(fa, h);
  if (size > 0) ReadBytes(fa, h, 1, size, &buf);
  SimpleXor codec;
  codec.DecryptByte(buf, kFileFormatXorKey);
  DecodeByte(buf, buf.size());
  const std::string text = ToText(buf);
  size_t start = 0;
  for (int box = 1;; ++box) {
    size_t cr = text.find('\r', start);
    if (cr == std::string::npos) break;  // the piece after the last carriage return is not used
    // A tenth piece is never parsed, even when it ends with a carriage return.
    if (box > kOptionCount) break;
    int value = ParseBoxValue(text.substr(start, cr - start));
    if (value < 0) break;
    if (settings->Set(box, value) && on_change) on_change(box);
    start = cr + 1;
  }
  // A handle of 0 is not closed.
  if (h) CloseFile(fa, h);
  return true;
}

bool SaveSettings(FileAccess& fa, const std::string& path, const Settings& settings) {
  std::string text;
  // Every value, the last included, ends with a carriage return, so a load reads all nine pieces.
  for (int box = 1; box <= kOptionCount; ++box) text += std::to_string(settings.Get(box)) + "\r";
  Bytes buf = ToBytes(text);
  EncodeByte(buf, buf.size());
  SimpleXor codec;
  codec.EncryptByte(buf, kFileFormatXorKey);
  return ReplaceFileText(fa, path, ToText(buf));
}

}  // namespace zefo
