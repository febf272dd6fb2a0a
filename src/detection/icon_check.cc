/*
 * Decides whether an executable's icon matches one of a fixed list of fingerprints.
 * IconFingerprint probes the PE header and takes the first icon-group resource, from which
 * ChooseIcon picks one icon. It then draws that icon on an IconCanvas and fingerprints the saved
 * bitmap. CheckIcon compares the result with each listed text.
 */
#include "detection/icon_check.h"

#include "detection/icon_canvas.h"
#include "detection/pe_reader.h"
#include "detection/pe_resources.h"
#include "signatures/fingerprint.h"

namespace zefo {
namespace {

constexpr const char* kIconFingerprintList[] = {
    "15A550412FF69A", "12CD58F10C578B", "12C64AA11F31D5", "15A55041309047", "179B281181FE83",
    "179B281181FE83", "18CB20E10D6585", "1166113170EEA5", "1888F08178DF96",
};

// The icon of a group to draw: the first 16-pixel-wide (small) one, else the first 32-pixel
// one (large), else the first; 0 when the group is empty or damaged.
uint32_t ChooseIcon(const Bytes& group) {
  if (group.size() < 6) return 0;
  // The group has a 6-byte header with the entry count in bytes 4 and 5, then 14-byte entries; the
  // loop stops at that count or at the end of the data.
  const size_t count = group[4] | group[5] << 8;
  uint32_t first = 0, large = 0;
  for (size_t i = 0; i < count && 6 + i * 14 + 14 <= group.size(); ++i) {
    const size_t e = 6 + i * 14;
    // A width byte of 0 stands for 256.
    const uint32_t width = group[e] ? group[e] : 256;
    // The icon's resource id is in the entry's last two bytes; with widths 48, 32 and 16 the
    // 16-pixel entry's id is returned.
    const uint32_t id = group[e + 12] | group[e + 13] << 8;
    if (width == 16) return id;
    if (width == 32 && !large) large = id;
    if (!first) first = id;
  }
  return large ? large : first;
}

}  // namespace

std::string IconFingerprint(FileAccess& fa, int32_t handle) {
  const PeProbe pe = ProbePeHeader(fa, handle);
  PeResources resources(fa, handle, pe.nt_offset);
  Bytes group, image;
  if (!resources.First(kResourceGroupIcon, &group)) return std::string();
  const uint32_t id = ChooseIcon(group);
  if (id == 0 || !resources.ById(kResourceIcon, id, &image)) return std::string();
  IconCanvas canvas;
  if (!canvas.Draw(image)) return std::string();
  const Bytes bitmap = canvas.SaveBitmap();
  return PowerSumFingerprintOf(bitmap.data(), bitmap.size());
}

bool CheckIcon(FileAccess& fa, int32_t handle, bool is_executable_image, const YieldHook& yield) {
  if (!is_executable_image) return false;
  // Called once, before the resource reading and drawing.
  if (yield) yield();
  const std::string fp = IconFingerprint(fa, handle);
  if (fp.empty()) return false;
  for (const char* listed : kIconFingerprintList) {
    if (fp == listed) return true;
  }
  return false;
}

}  // namespace zefo
