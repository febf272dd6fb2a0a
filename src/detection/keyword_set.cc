/*
 * Builds, in the constructor, a keyword automaton over byte classes that Find runs over raw bytes.
 * Bytes found in no keyword share class 0, and lower-case letters take their upper-case letter's
 * class, so the table has one column per distinct keyword byte. With kRemoved, zero bytes are
 * skipped without moving the automaton. Long inputs are run as two overlapping halves whose
 * keyword bits are ORed together.
 */
#include "detection/keyword_set.h"

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace zefo {
namespace {

// Only ASCII letters are folded; bytes from 0x80 up stay as they are.
uint8_t Fold(uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b; }

}  // namespace

KeywordSet::KeywordSet(std::initializer_list<std::string_view> keywords, ZeroBytes zeros) {
  if (keywords.size() > kMaxKeywords) throw std::invalid_argument("too many keywords");
  for (uint8_t& c : class_of_) c = 0;
  for (std::string_view k : keywords) {
    if (k.empty()) throw std::invalid_argument("empty keyword");
    for (unsigned char b : k) {
      // The text is folded before matching, so a lower-case or zero byte in a keyword could never
      // be met.
      if (b == 0 || Fold(b) != b) throw std::invalid_argument("keyword not upper case");
      // Classes are numbered from 1 in first-seen order: {"AB", "BA"} gives A 1 and B 2, and
      // classes_ becomes 3.
      if (class_of_[b] == 0) class_of_[b] = static_cast<uint8_t>(classes_++);
    }
  }
  // Runs after every keyword is seen, so 'a' gets 'A''s class, or 0 when no keyword holds 'A'.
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
    longest_ = std::max(longest_, k.size());
  }
  std::vector<uint16_t> fail(edges.size(), 0);
  std::deque<uint16_t> queue;
  for (size_t c = 0; c < classes_; ++c) {
    if (edges[0][c]) queue.push_back(edges[0][c]);
  }
  while (!queue.empty()) {
    const uint16_t s = queue.front();
    queue.pop_front();
    // Breadth-first order finishes fail[s] first, so a state also reports the keywords ending at
    // its failure state.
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
  // Each entry stores state times classes_, which must stay below the kOutput bit.
  if (edges.size() * classes_ >= kOutput) throw std::invalid_argument("keywords too long");
  next_.resize(edges.size() * classes_);
  for (size_t s = 0; s < edges.size(); ++s) {
    for (size_t c = 0; c < classes_; ++c) {
      const uint16_t t = edges[s][c];
      // Storing the target times classes_ lets Step add the class without a multiply.
      next_[s * classes_ + c] = static_cast<uint16_t>(t * classes_ | (found_[t] ? kOutput : 0));
    }
  }
}

uint64_t KeywordSet::Run(std::string_view raw, size_t from, size_t to) const {
  uint64_t found = 0;
  uint16_t s = 0;
  for (size_t i = from; i < to; ++i) Step(raw[i], &s, &found);
  return found;
}

uint64_t KeywordSet::Find(std::string_view raw) const {
  // Two runs over the two halves, interleaved by the processor. The second starts early
  // enough that a keyword ending in it is seen whole: longest_ - 1 counted bytes before the
  // middle.
  constexpr size_t kSplitAbove = 256;
  if (raw.size() < kSplitAbove) return Run(raw, 0, raw.size());
  const size_t middle = raw.size() / 2;
  size_t j = middle;
  // Walks back from the middle until longest_ - 1 non-skipped bytes lie before it; with longest_
  // 22 that is 21 bytes, plus any skipped zeros.
  for (size_t counted = 0; j > 0 && counted + 1 < longest_;) {
    --j;
    counted += class_of_[static_cast<unsigned char>(raw[j])] != kSkip;
  }
  uint64_t a = 0, b = 0;
  uint16_t sa = 0, sb = 0;
  size_t i = 0;
  for (; i < middle && j < raw.size(); ++i, ++j) {
    Step(raw[i], &sa, &a);
    Step(raw[j], &sb, &b);
  }
  for (; i < middle; ++i) Step(raw[i], &sa, &a);
  for (; j < raw.size(); ++j) Step(raw[j], &sb, &b);
  // A keyword seen by both runs sets the same bit, so OR gives each bit once.
  return a | b;
}

}  // namespace zefo
