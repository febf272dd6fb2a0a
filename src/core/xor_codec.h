// Repeating-key XOR over a byte buffer; encoding and decoding are the same operation.
// It keeps the settings file and quarantined files from being readable or runnable as
// they are; it is a file format, not a protection.
#pragma once

#include <string>

#include "core/he3.h"

namespace zefo {

// The key of the settings file and of quarantine files: part of both formats.
constexpr char kFileFormatXorKey[] = "QELVUmbHRi";

class SimpleXor {
 public:
  // Remembers a new key (one byte per character); the same key again changes nothing.
  void SetKey(const std::string& key);
  const std::string& key() const { return key_; }

  // Transforms every byte in place: byte i ^= key byte (i mod key length). A non-empty key
  // is remembered first; with an empty key the remembered one is used. False, and the buffer
  // unchanged, when there is no key at all.
  bool EncryptByte(Bytes& buffer, const std::string& key);
  bool DecryptByte(Bytes& buffer, const std::string& key) { return EncryptByte(buffer, key); }

 private:
  std::string key_;
};

}  // namespace zefo
