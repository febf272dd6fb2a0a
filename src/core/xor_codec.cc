/*
 * XORs a buffer in place with a remembered key that repeats along it.
 */
#include "core/xor_codec.h"

namespace zefo {

void SimpleXor::SetKey(const std::string& key) {
  if (key != key_) key_ = key;
}

bool SimpleXor::EncryptByte(Bytes& buffer, const std::string& key) {
  if (!key.empty()) SetKey(key);
  const size_t k = key_.size();
  // With no key at all it returns before touching the buffer.
  if (k == 0) return false;
  size_t j = 0;
  for (uint8_t& b : buffer) {
    b ^= static_cast<uint8_t>(key_[j]);
    if (++j == k) j = 0;
  }
  return true;
}

}  // namespace zefo
