// A memory of files the checks found clean, so that a file seen again in the same state is
// not read again. The pipeline describes a file's state and everything its verdict depends
// on as one byte string (a "fact"); a cache keeps facts, never verdicts of other kinds.
// Implementations are thread-safe.
#pragma once

#include <string_view>

namespace zefo {

class VerdictCache {
 public:
  virtual ~VerdictCache() = default;
  // Whether the fact was remembered as clean.
  virtual bool KnownClean(std::string_view fact) = 0;
  // Remembers the fact as clean.
  virtual void RememberClean(std::string_view fact) = 0;
  // Whether nothing is remembered, so that KnownClean answers false for every fact: what only
  // a lookup needs (a file's state before it is opened) may then be left out.
  virtual bool Empty() { return false; }
};

}  // namespace zefo
