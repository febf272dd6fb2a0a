// Body patterns: the hex signatures of .ndb lines and .ldb subsignatures (literal bytes,
// nibbles, ??, gaps * {n} {-n} {n-} {n-m} [x-y], alternates (aa|bb) and !(aa|bb), classes
// (B) (L) (W)) compiled into a small program that runs on any byte view, and the anchor the
// multi-pattern matcher finds candidates by. A program is plain bytes (no pointers), so it is
// stored in the index and run where it is mapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zefo::knowledge {

// How a subsignature's `::` modifiers change its pattern.
struct PatternModifiers {
  bool nocase = false;  // i: ASCII letters match either case
  bool wide = false;    // w: every byte followed by 00
  bool ascii = false;   // a: the plain form too (only meaningful with w)
  bool fullword = false;  // f: not preceded or followed by a letter or digit
};

// Where the matcher finds a pattern: `length` literal bytes (2..4 used as key) found
// `delta` bytes after the pattern's first byte. length 0: the pattern has no such piece in
// its fixed start and is tried at every allowed position.
struct PatternAnchor {
  uint32_t delta = 0;
  uint8_t length = 0;
  bool nocase = false;
  uint8_t key[4] = {};
};

struct CompiledPattern {
  std::string program;
  PatternAnchor anchor;
};

// Compiles hex text. ndb: the stricter rules of .ndb lines (a pattern without wildcards
// needs 3 bytes). On failure returns false with the reason in *error.
bool CompilePattern(std::string_view hex, const PatternModifiers& mods, bool ndb, CompiledPattern* out,
                    std::string* error);

// Whether the program matches data starting at pos. A runaway pattern gives up after a
// bounded number of steps (no match).
bool MatchProgramAt(std::string_view program, std::string_view data, size_t pos);

}  // namespace zefo::knowledge
