#include "detection/keyword_set.h"

#include <deque>
#include <stdexcept>

namespace zefo {
namespace {

uint8_t Fold(uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b; }

}  // namespace

KeywordSet::KeywordSet(std::initializer_list<std::string_view> keywords, ZeroBytes zeros) {
  if (keywords.size() > kMaxKeywords) throw std::invalid_argument("too many keywords");
  for (uint8_t& c : class_of_) c = 0;
  for (std::string_view k : keywords) {
    if (k.empty()) throw std::invalid_argument("empty keyword");
    for (unsigned char b : k) {
      if (b == 0 || Fold(b) != b) throw std::invalid_argument("keyword not upper case");
      if (class_of_[b] == 0) class_of_[b] = static_cast<uint8_t>(classes_++);
    }
  }
  for (int b = 'a'; b <= 'z'; ++b) class_of_[b] = class_of_[b - 32];
  if (zeros == ZeroBytes::kRemoved) class_of_[0] = kSkip;

  // The keyword tree (state 0 its root, 0 meaning "no edge" below), then the failure links
  // breadth first, which turn it into a complete automaton.
  std::vector<std::vector<uint16_t>> edges(1, std::vector<uint16_t>(classes_, 0));
  found_.assign(1, 0);
  size_t index = 0;
  for (std::string_view k : keywords) {
    uint16_t s = 0;
    for (unsigned char b : k) {
      const uint8_t c = class_of_[b];
      if (!edges[s][c]) {
        if (edges.size() >= UINT16_MAX) throw std::invalid_argument("keywords too long");
        edges[s][c] = static_cast<uint16_t>(edges.size());
        edges.emplace_back(classes_, 0);
        found_.push_back(0);
      }
      s = edges[s][c];
    }
    found_[s] |= Bit(index++);
  }
  std::vector<uint16_t> fail(edges.size(), 0);
  std::deque<uint16_t> queue;
  for (size_t c = 0; c < classes_; ++c) {
    if (edges[0][c]) queue.push_back(edges[0][c]);
  }
  while (!queue.empty()) {
    const uint16_t s = queue.front();
    queue.pop_front();
    found_[s] |= found_[fail[s]];
    for (size_t c = 0; c < classes_; ++c) {
      const uint16_t t = edges[s][c];
      if (!t) {
        edges[s][c] = edges[fail[s]][c];  // already complete: fail[s] is nearer the root
        continue;
      }
      fail[t] = edges[fail[s]][c];
      queue.push_back(t);
    }
  }
  next_.resize(edges.size() * classes_);
  for (size_t s = 0; s < edges.size(); ++s) {
    for (size_t c = 0; c < classes_; ++c) next_[s * classes_ + c] = edges[s][c];
  }
}

uint64_t KeywordSet::Find(std::string_view raw) const {
  uint64_t found = 0;
  uint16_t s = 0;
  for (unsigned char b : raw) {
    const uint8_t c = class_of_[b];
    if (c == kSkip) continue;
    s = Next(s, c);
    found |= found_[s];
  }
  return found;
}

}  // namespace zefo
