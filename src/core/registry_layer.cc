/*
 * Maps short root names onto the platform Registry and converts values on the way: numbers as 4
 * little-endian bytes, strings as UTF-16LE with a terminating NUL. Every call first checks the
 * root, and without one it does nothing or returns 0 or empty text. Reads accept only the value's
 * own type, while listing reads each value's data as text whatever its type.
 */
#include "core/registry_layer.h"

#include <algorithm>

#include "platform/utf16.h"

namespace zefo {

namespace {

// A string's data: the text in UTF-16LE with its terminating NUL.
std::string StringBytes(const std::string& text) {
  // For example, "ab" becomes the 6 bytes 'a', 0, 'b', 0, 0, 0.
  std::u16string u = ToUtf16(text);
  u.push_back(0);
  return Utf16LeBytes(u);
}

// The first units of UTF-16LE bytes as text.
std::string UnitsText(const std::string& bytes, size_t units, bool drop_nuls) {
  std::u16string u = Utf16LeUnits(bytes);
  if (u.size() > units) u.resize(units);
  // Removes every NUL unit, embedded or terminating.
  if (drop_nuls) u.erase(std::remove(u.begin(), u.end(), u'\0'), u.end());
  return FromUtf16(u);
}

}  // namespace

RegRoot RegistryRoot(const std::string& name) {
  // Only exact, case-sensitive matches count, so "hkcu" or "HKEY_CURRENT_USER" give no root.
  if (name == "HKCR") return RegistryRootId::kClassesRoot;
  if (name == "HKCU") return RegistryRootId::kCurrentUser;
  if (name == "HKLM") return RegistryRootId::kLocalMachine;
  if (name == "HKU") return RegistryRootId::kUsers;
  return std::nullopt;
}

void RegistryLayer::RegCreateKeyPath(RegRoot root, const std::string& key) {
  if (root) registry_->CreateKey(*root, key);
}

void RegistryLayer::RegWriteDword(RegRoot root, const std::string& key, const std::string& name, uint32_t value) {
  if (!root) return;
  const std::string bytes{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF),
                          static_cast<char>(value >> 16 & 0xFF), static_cast<char>(value >> 24)};
  registry_->SetValue(*root, key, name, {kRegDword, bytes});
}

void RegistryLayer::RegWriteString(RegRoot root, const std::string& key, const std::string& name,
                                   const std::string& text) {
  if (root) registry_->SetValue(*root, key, name, {kRegSz, StringBytes(text)});
}

void RegistryLayer::RegWriteExpandString(RegRoot root, const std::string& key, const std::string& name,
                                         const std::string& text) {
  if (root) registry_->SetValue(*root, key, name, {kRegExpandSz, StringBytes(text)});
}

uint32_t RegistryLayer::RegReadDword(RegRoot root, const std::string& key, const std::string& name) {
  if (!root) return 0;
  const std::optional<RegistryValue> v = registry_->GetValue(*root, key, name);
  // Data shorter than 4 bytes is still read, with the missing high bytes taken as zero: the bytes
  // 0x41, 0x00 give 0x41, and empty data gives 0.
  if (!v || v->type != kRegDword || v->data.size() > 4) return 0;
  uint32_t n = 0;
  for (size_t i = 0; i < v->data.size(); ++i) n |= static_cast<uint32_t>(static_cast<unsigned char>(v->data[i])) << (8 * i);
  return n;
}

std::string RegistryLayer::RegReadString(RegRoot root, const std::string& key, const std::string& name) {
  if (!root) return "";
  const std::optional<RegistryValue> v = registry_->GetValue(*root, key, name);
  if (!v || v->type != kRegSz) return "";
  // All whole units are taken and then every NUL is dropped, so the terminator and any embedded
  // NULs vanish.
  return UnitsText(v->data, v->data.size() / 2, true);
}

void RegistryLayer::RegDeleteValueOf(RegRoot root, const std::string& key, const std::string& name) {
  if (root) registry_->DeleteValue(*root, key, name);
}

void RegistryLayer::RegDeleteKeyOf(RegRoot root, const std::string& key) {
  if (root) registry_->DeleteKey(*root, key);
}

RegValueList RegistryLayer::RegListValues(RegRoot root, const std::string& key) {
  RegValueList list;
  if (!root) return list;
  for (const RegistryEntry& e : registry_->Values(*root, key)) {
    if (list.count == kRegValueListPositions) break;
    // A name or data the buffers cannot hold fails its index, which ends the enumeration.
    if (ToUtf16(e.name).size() >= kRegNameBufferChars || e.value.data.size() > kRegDataBufferBytes) break;
    // Drops the last unit, which for a string is its NUL: 1 byte gives 0 units and a 4-byte DWORD
    // gives 1. NULs stay here, so a DWORD 0x41 reads as "A".
    const size_t units = e.value.data.size() >= 2 ? e.value.data.size() / 2 - 1 : 0;
    list.names.push_back(e.name);
    list.data.push_back(UnitsText(e.value.data, units, false));
    ++list.count;
  }
  return list;
}

std::vector<std::string> RegistryLayer::RegListSubKeys(RegRoot root, const std::string& key) {
  return root ? registry_->SubKeys(*root, key) : std::vector<std::string>();
}

}  // namespace zefo
