/*
 * Compiles signature hex text into a compact bytecode program and runs it against data at one
 * position by backtracking. Parser turns the text into Tokens: adjacent literal bytes are merged,
 * the nocase and wide modifiers are applied, and alternates become either a fixed-width kAltF or a
 * kAltG whose members are parsed and serialized recursively. CheckShape then enforces the loader's
 * rules of shape. CompilePattern adds fullword class tokens, picks the anchor and serializes the
 * tokens. Exec interprets the program, passing continuations into alternate members and gap
 * positions, and stops every recursion once a shared step budget runs out.
 */
#include "knowledge/body_pattern.h"

#include <cstring>
#include <vector>

namespace zefo::knowledge {
namespace {

// Each instruction is one opcode byte followed by the operands listed, with numbers little-endian
// (Put16/Put32, Get16/Get32); 0 is no opcode, so a zero byte ends in Exec's default and fails.
enum Op : uint8_t {
  kLit = 1,     // u16 n, n bytes
  kLitI = 2,    // u16 n, n lower-case bytes compared case-insensitively
  kAny = 3,     // u16 n
  kNib = 4,     // u8 mask, u8 value
  kAltF = 5,    // u8 negate, u8 nocase, u16 len, u16 count, count*len bytes
  kAltG = 6,    // u16 count, then count times (u32 size, program)
  kGap = 7,     // u32 min, u32 max (kUnbounded)
  kBefore = 8,  // u8 class: the byte before this point (or the start)
  kAfter = 9,   // u8 class: the byte at this point (or the end)
};
// A gap maximum meaning no upper limit; Exec clips it to the end of the data.
constexpr uint32_t kUnbounded = 0xffffffffu;
// 1 << 20 = 1048576 steps, counted across all recursive Exec calls of one MatchProgramAt.
constexpr int kStepBudget = 1 << 20;

// ORing 0x20 maps 'A'..'Z' onto 'a'..'z', so one range test covers both cases; only 0x41..0x5A and
// 0x61..0x7A land in it.
inline bool IsAlnum(uint8_t c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }
// Only ASCII letters change; kLitI literals are stored lower-case, so the data byte alone is
// lowered when matching.
inline uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Whether byte c (-1: the edge of the data) passes class cls on that side.
bool ClassAccepts(uint8_t cls, bool before, int c) {
  // The start or end of the data passes every class, so "(B)616263" matches "abc" at offset 0.
  if (c < 0) return true;
  switch (cls) {
    case 'B':
      if (before) return c == ' ' || c == '-' || c == '.' || c == '/' || c == '<' || c == '@' || c == '_';
      return c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '\'' || c == '-' || c == '/' || c == '=' ||
             c == '>' || c == '_';
    // Before the point only \n counts; after it \r also counts, so "616263(L)" matches "abc\r\n".
    case 'L': return c == '\n' || (!before && c == '\r');
    case 'W':
    case 'f': return !IsAlnum(static_cast<uint8_t>(c));
  }
  // An unknown class byte never passes.
  return false;
}

// Which fields mean anything depends on op. width is summed to find the anchor's offset and to
// compare alternate members; it, variable and bracket are compile-time only and are not
// serialized.
struct Token {
  Op op = kLit;
  std::string bytes;  // literal bytes; kAltF: the members one after another
  uint8_t mask = 0, value = 0;
  uint32_t min = 0, max = 0;
  uint16_t len = 0, count = 0;
  bool negate = false, nocase = false;
  std::vector<std::string> members;  // kAltG: compiled members
  uint8_t cls = 0;
  bool variable = false;             // kAltG with members of different widths
  bool bracket = false;              // kGap written [x-y]: short, joins its neighbours
  uint32_t width = 0;                // bytes consumed when fixed
};

Token Tok(Op op) {
  Token t;
  t.op = op;
  return t;
}

// Writes the low 16 bits, low byte first, matching Get16.
void Put16(std::string* s, uint32_t v) { s->push_back(char(v & 0xff)), s->push_back(char(v >> 8)); }
void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(char((v >> (8 * i)) & 0xff));
}

// Writes what Exec reads. kAltG members are already serialized programs, each stored with its
// 32-bit size so Exec can step over them.
std::string Serialize(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    out.push_back(char(t.op));
    switch (t.op) {
      case kLit:
      case kLitI: Put16(&out, uint32_t(t.bytes.size())), out += t.bytes; break;
      case kAny: Put16(&out, t.len); break;
      case kNib: out.push_back(char(t.mask)), out.push_back(char(t.value)); break;
      case kAltF:
        out.push_back(char(t.negate)), out.push_back(char(t.nocase));
        Put16(&out, t.len), Put16(&out, t.count), out += t.bytes;
        break;
      case kAltG:
        Put16(&out, uint32_t(t.members.size()));
        for (const std::string& m : t.members) Put32(&out, uint32_t(m.size())), out += m;
        break;
      case kGap: Put32(&out, t.min), Put32(&out, t.max); break;
      case kBefore:
      case kAfter: out.push_back(char(t.cls)); break;
    }
  }
  return out;
}

// Returns -1 for anything else, '?' included, which Parse uses to tell wildcards from digits.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses hex text into tokens; the recursion for generic alternates' members.
class Parser {
 public:
  // The error string is shared by the recursion into alternate members.
  Parser(const PatternModifiers& mods, std::string* error) : mods_(mods), error_(error) {}

  bool Parse(std::string_view s, bool member, std::vector<Token>* out);

 private:
  // The first failure wins; an outer caller failing after a member's own Fail keeps the member's,
  // more specific reason.
  bool Fail(const std::string& why) {
    if (error_->empty()) *error_ = why;
    return false;
  }
  // Appends to the last token when it is a literal of the same kind, so "414243" becomes one
  // 3-byte kLit. Under nocase every byte goes into a kLitI and letters are lowered; under wide
  // each byte is followed by 00.
  void Byte(std::vector<Token>* out, uint8_t b) {
    const bool fold = mods_.nocase && ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
    const Op op = mods_.nocase ? kLitI : kLit;
    if (!out->empty() && out->back().op == op) {
      out->back().bytes.push_back(char(fold ? Lower(b) : b));
    } else {
      Token t = Tok(op);
      t.bytes.push_back(char(fold ? Lower(b) : b));
      out->push_back(t);
    }
    if (mods_.wide) Byte0(out);
  }
  // The zero byte also merges into the literal run, so wide "616263" is one 6-byte literal
  // "a\0b\0c\0".
  void Byte0(std::vector<Token>* out) {
    const Op op = mods_.nocase ? kLitI : kLit;
    if (!out->empty() && out->back().op == op) out->back().bytes.push_back('\0');
    else {
      Token t = Tok(op);
      t.bytes.push_back('\0');
      out->push_back(t);
    }
  }
  // Adds the 00 after a wildcard or nibble, which cannot be merged into a literal.
  void Wide(std::vector<Token>* out) {
    if (mods_.wide) Byte0(out);
  }
  bool Alternate(std::string_view body, bool negate, std::vector<Token>* out);

  const PatternModifiers& mods_;
  std::string* error_;
};

// Splits body at '|' outside nested parentheses. "plain" means every member is a non-empty, even
// run of hex digits of one length, with neither nocase nor wide. Such an alternate becomes kAltF
// with the members stored back to back, e.g. "(4344|4546)": len 2, count 2, bytes "CDEF". Anything
// else becomes kAltG with each member parsed as its own program.
bool Parser::Alternate(std::string_view body, bool negate, std::vector<Token>* out) {
  std::vector<std::string_view> parts;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '(') ++depth;
    else if (body[i] == ')') --depth;
    else if (body[i] == '|' && depth == 0) parts.push_back(body.substr(start, i - start)), start = i + 1;
  }
  parts.push_back(body.substr(start));
  bool plain = !mods_.nocase && !mods_.wide;
  size_t len = 0;
  for (size_t i = 0; plain && i < parts.size(); ++i) {
    const std::string_view p = parts[i];
    // Each member's byte length is compared with the previous one's, so one differing member turns
    // plain off.
    if (p.empty() || p.size() % 2 || (i && p.size() / 2 != len)) plain = false;
    for (char c : p) plain = plain && HexValue(c) >= 0;
    len = p.size() / 2;
  }
  if (plain) {
    Token t = Tok(kAltF);
    t.negate = negate;
    t.len = uint16_t(len);
    t.count = uint16_t(parts.size());
    for (std::string_view p : parts) {
      for (size_t i = 0; i < p.size(); i += 2) t.bytes.push_back(char(HexValue(p[i]) * 16 + HexValue(p[i + 1])));
    }
    t.width = uint32_t(len);
    out->push_back(t);
    return true;
  }
  // A negated alternate can only be checked as a fixed set of byte strings of one length.
  if (negate) return Fail("negated alternate must hold bytes of one length");
  Token t = Tok(kAltG);
  uint32_t width = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::vector<Token> sub;
    if (!Parse(parts[i], true, &sub)) return false;
    uint32_t w = 0;
    for (const Token& s : sub) {
      // A member containing a gap or a variable alternate, or (next check) members of different
      // widths such as "(43|4445)" with 1 and 2, make the alternate variable. The anchor search
      // then stops at it.
      if (s.op == kGap || s.variable) t.variable = true;
      w += s.width;
    }
    if (i && w != width) t.variable = true;
    width = w;
    t.members.push_back(Serialize(sub));
  }
  // The width of the last member, which holds for all of them only when the alternate is not
  // variable.
  t.width = width;
  out->push_back(t);
  return true;
}

// Nine digits at most, so n stays below 1,000,000,000 and cannot overflow uint32_t; empty text or
// a non-digit fails.
bool ParseNumber(std::string_view s, uint32_t* v) {
  if (s.empty() || s.size() > 9) return false;
  uint32_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + uint32_t(c - '0');
  }
  *v = n;
  return true;
}

// member is true while parsing an alternate's member. There '*', ranged gaps, brackets and long
// gaps are refused, so only short fixed gaps, which become kAny, remain.
bool Parser::Parse(std::string_view s, bool member, std::vector<Token>* out) {
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '*') {
      if (member) return Fail("'*' inside an alternate");
      Token t = Tok(kGap);
      t.min = 0, t.max = kUnbounded;
      out->push_back(t);
      ++i;
    } else if (c == '{') {
      const size_t close = s.find('}', i);
      if (close == std::string_view::npos) return Fail("unterminated {");
      const std::string_view body = s.substr(i + 1, close - i - 1);
      const size_t dash = body.find('-');
      Token t = Tok(kGap);
      if (dash == std::string_view::npos) {
        if (!ParseNumber(body, &t.min)) return Fail("bad {n}");
        t.max = t.min;
      } else {
        const std::string_view lo = body.substr(0, dash), hi = body.substr(dash + 1);
        if (lo.empty() && hi.empty()) return Fail("bad {-}");
        if (lo.empty()) t.min = 0;
        else if (!ParseNumber(lo, &t.min)) return Fail("bad {n-m}");
        if (hi.empty()) t.max = kUnbounded;
        else if (!ParseNumber(hi, &t.max)) return Fail("bad {n-m}");
        if (member) return Fail("{n-m} inside an alternate");
      }
      // E.g. "{2}" becomes kAny of 2 (4 under wide) and "{0}" emits nothing; "{200}" stays a kGap
      // of 200..200.
      if (t.min == t.max && t.min < 128) {
        // A short fixed gap is that many single-byte wildcards.
        Token a = Tok(kAny);
        a.len = uint16_t(mods_.wide ? t.min * 2 : t.min);
        a.width = a.len;
        if (a.len) out->push_back(a);
      } else {
        // Under wide every byte carries a 00, so both bounds double; kUnbounded is kept as it is.
        if (mods_.wide) t.min *= 2, t.max = t.max == kUnbounded ? kUnbounded : t.max * 2;
        if (member) return Fail("long gap inside an alternate");
        out->push_back(t);
      }
      i = close + 1;
    } else if (c == '[') {
      const size_t close = s.find(']', i);
      if (close == std::string_view::npos) return Fail("unterminated [");
      const std::string_view body = s.substr(i + 1, close - i - 1);
      const size_t dash = body.find('-');
      Token t = Tok(kGap);
      if (dash == std::string_view::npos || !ParseNumber(body.substr(0, dash), &t.min) ||
          !ParseNumber(body.substr(dash + 1), &t.max) || t.max > 32 || t.min > t.max) {
        return Fail("bad [x-y]");
      }
      if (member) return Fail("[x-y] inside an alternate");
      if (mods_.wide) t.min *= 2, t.max *= 2;
      t.bracket = true;
      out->push_back(t);
      i = close + 1;
    } else if (c == '(' || (c == '!' && i + 1 < s.size() && s[i + 1] == '(')) {
      const bool negate = c == '!';
      const size_t open = negate ? i + 1 : i;
      // A class is kBefore when nothing precedes it in this token list, otherwise kAfter, which
      // tests the byte at the current point. "(B)616263" thus looks at the byte before 'a', and
      // "616263(L)" at the byte after 'c'.
      if (s.substr(open, 3) == "(B)" || s.substr(open, 3) == "(L)" || s.substr(open, 3) == "(W)") {
        if (negate) return Fail("negated class");
        Token t = Tok(out->empty() ? kBefore : kAfter);
        t.cls = uint8_t(s[open + 1]);
        out->push_back(t);
        i = open + 3;
        continue;
      }
      // Counts nesting from the '(' at open to find its matching ')'.
      int depth = 0;
      size_t close = open;
      for (; close < s.size(); ++close) {
        if (s[close] == '(') ++depth;
        else if (s[close] == ')' && --depth == 0) break;
      }
      if (close >= s.size()) return Fail("unterminated alternate");
      if (!Alternate(s.substr(open + 1, close - open - 1), negate, out)) return false;
      i = close + 1;
    } else {
      // A lone last character is refused, as in "414".
      if (i + 1 >= s.size()) return Fail("odd number of hex digits");
      const char d = s[i + 1];
      const int hi = HexValue(c), lo = HexValue(d);
      if ((hi < 0 && c != '?') || (lo < 0 && d != '?')) return Fail("bad hex digit");
      if (hi >= 0 && lo >= 0) {
        Byte(out, uint8_t(hi * 16 + lo));
      } else if (hi < 0 && lo < 0) {
        if (!out->empty() && out->back().op == kAny && !mods_.wide) {
          ++out->back().len, ++out->back().width;
        } else {
          Token t = Tok(kAny);
          t.len = 1, t.width = 1;
          out->push_back(t);
          Wide(out);
        }
      } else {
        // One known nibble: "?2" gives mask 0x0f, value 0x02; "7?" gives mask 0xf0, value 0x70.
        Token t = Tok(kNib);
        t.mask = hi >= 0 ? 0xf0 : 0x0f;
        t.value = uint8_t(hi >= 0 ? hi << 4 : lo);
        t.width = 1;
        out->push_back(t);
        Wide(out);
      }
      i += 2;
    }
  }
  // Literal widths are set only here, because Byte keeps appending to a literal after the token is
  // created.
  for (Token& t : *out) {
    if (t.op == kLit || t.op == kLitI) t.width = uint32_t(t.bytes.size());
  }
  return true;
}

// The checks of the pattern's shape that the loader of .ndb and .ldb makes.
bool CheckShape(const std::vector<Token>& tokens, bool ndb, std::string* error) {
  auto splits = [](const Token& t) { return t.op == kGap || (t.op == kAltG && t.variable); };
  // The comma expressions set *error and return false.
  if (tokens.empty()) return *error = "empty pattern", false;
  // Bracket gaps are kGap too, so "[1-2]4142" is refused here just as "4142*" and "*4142" are.
  if (tokens.front().op == kGap || tokens.back().op == kGap) {
    return *error = "a pattern may not start or end with a gap", false;
  }
  bool any_wild = false;
  size_t longest_total = 0, part_longest = 0;
  bool part_has_other = false, part_only_alt = true;
  // Parts are the runs between gaps other than brackets. The extra pass at i == size closes the
  // last part.
  for (size_t i = 0; i <= tokens.size(); ++i) {
    if (i < tokens.size() && tokens[i].op == kGap && tokens[i].bracket) {
      any_wild = true;
      continue;
    }
    if (i == tokens.size() || tokens[i].op == kGap) {
      if (part_longest < 2) return *error = "every part of a pattern needs two literal bytes", false;
      if (part_only_alt && !part_has_other) return *error = "a part holds only an alternate", false;
      part_longest = 0, part_has_other = false, part_only_alt = true;
      if (i < tokens.size()) {
        any_wild = true;
        // E.g. "4142**4344".
        if (i + 1 < tokens.size() && tokens[i + 1].op == kGap) return *error = "two gaps in a row", false;
      }
      continue;
    }
    const Token& t = tokens[i];
    if (t.op == kLit || t.op == kLitI) {
      part_longest = std::max(part_longest, t.bytes.size());
      longest_total = std::max(longest_total, t.bytes.size());
      part_has_other = true;
    } else if (t.op == kAltF || t.op == kAltG) {
      any_wild = true;
    } else if (t.op != kBefore && t.op != kAfter) {
      any_wild = true, part_has_other = true;
    }
    (void)splits;
  }
  // Only .ndb rules refuse a plain literal pattern shorter than 3 bytes, e.g. "4142".
  if (ndb && !any_wild && longest_total < 3) return *error = "pattern too short", false;
  return true;
}

}  // namespace

bool CompilePattern(std::string_view hex, const PatternModifiers& mods, bool ndb, CompiledPattern* out,
                    std::string* error) {
  // Cleared so Parser's first-failure rule sees an empty string.
  error->clear();
  std::vector<Token> tokens;
  Parser parser(mods, error);
  if (!parser.Parse(hex, false, &tokens)) return false;
  if (!CheckShape(tokens, ndb, error)) return false;
  // Added after CheckShape, so the shape rules see the pattern without them. The class tokens have
  // width 0, so the anchor's delta is unaffected.
  if (mods.fullword) {
    Token b = Tok(kBefore);
    b.cls = 'f';
    tokens.insert(tokens.begin(), b);
    Token a = Tok(kAfter);
    a.cls = 'f';
    tokens.push_back(a);
  }
  // The anchor: the longest literal run of the fixed-width start.
  uint32_t at = 0, best_len = 0, best_at = 0;
  const Token* best = nullptr;
  for (const Token& t : tokens) {
    if (t.op == kGap || (t.op == kAltG && t.variable)) break;
    if ((t.op == kLit || t.op == kLitI) && t.bytes.size() > best_len) {
      best_len = uint32_t(t.bytes.size()), best_at = at, best = &t;
    }
    at += t.width;
  }
  out->anchor = PatternAnchor{};
  // A run of 4 or more gives a 4-byte key and a run of 2 or 3 gives 2 bytes, taken from the run's
  // start. Without a run of 2 the length stays 0 and the matcher tries every allowed position.
  if (best && best_len >= 2) {
    out->anchor.delta = best_at;
    out->anchor.length = uint8_t(best_len >= 4 ? 4 : 2);
    out->anchor.nocase = best->op == kLitI;
    std::memcpy(out->anchor.key, best->bytes.data(), out->anchor.length);
  }
  out->program = Serialize(tokens);
  return true;
}

namespace {

// The data and the step count shared by every recursive Exec of one match.
struct Run {
  const uint8_t* data;
  size_t size;
  int steps = 0;
};

// Where to resume once the current program ends: the program, its pc, and the next continuation
// outward. Each lives on the stack of the Exec call that made it.
struct Cont {
  std::string_view prog;
  size_t pc;
  const Cont* next;
};

// Little-endian; callers check that the bytes are within the program first.
inline uint32_t Get16(std::string_view p, size_t at) {
  return uint32_t(uint8_t(p[at])) | (uint32_t(uint8_t(p[at + 1])) << 8);
}
inline uint32_t Get32(std::string_view p, size_t at) { return Get16(p, at) | (Get16(p, at + 2) << 16); }

// Runs prog from pc at pos, then the continuations. Every operand is bounds-checked against
// the program, so a damaged program only fails to match.
bool Exec(Run& r, std::string_view prog, size_t pc, size_t pos, const Cont* k) {
  while (true) {
    // Every instruction and every resumption counts toward the budget.
    if (++r.steps > kStepBudget) return false;
    // A program that ends with no continuation has matched. Otherwise the program around the
    // alternate carries on after it.
    if (pc >= prog.size()) {
      if (!k) return true;
      prog = k->prog, pc = k->pc, k = k->next;
      continue;
    }
    const uint8_t op = uint8_t(prog[pc]);
    switch (op) {
      case kLit:
      case kLitI: {
        if (pc + 3 > prog.size()) return false;
        const uint32_t n = Get16(prog, pc + 1);
        // Also refuses a pos + n that wraps around.
        if (pc + 3 + n > prog.size() || pos + n > r.size || pos + n < pos) return false;
        const char* lit = prog.data() + pc + 3;
        if (op == kLit) {
          if (std::memcmp(r.data + pos, lit, n) != 0) return false;
        } else {
          for (uint32_t i = 0; i < n; ++i) {
            if (Lower(r.data[pos + i]) != uint8_t(lit[i])) return false;
          }
        }
        pos += n, pc += 3 + n;
        break;
      }
      case kAny: {
        if (pc + 3 > prog.size()) return false;
        const uint32_t n = Get16(prog, pc + 1);
        if (pos + n > r.size) return false;
        pos += n, pc += 3;
        break;
      }
      case kNib:
        if (pc + 3 > prog.size() || pos >= r.size) return false;
        // E.g. 'r' (0x72) & 0x0f == 0x02 matches "?2".
        if ((r.data[pos] & uint8_t(prog[pc + 1])) != uint8_t(prog[pc + 2])) return false;
        ++pos, pc += 3;
        break;
      case kAltF: {
        if (pc + 7 > prog.size()) return false;
        const bool negate = prog[pc + 1] != 0, nocase = prog[pc + 2] != 0;
        const uint32_t len = Get16(prog, pc + 3), count = Get16(prog, pc + 5);
        const size_t body = pc + 7;
        if (body + size_t(len) * count > prog.size() || pos + len > r.size) return false;
        bool any = false;
        for (uint32_t m = 0; m < count && !any; ++m) {
          const char* alt = prog.data() + body + size_t(m) * len;
          bool same = true;
          for (uint32_t i = 0; i < len && same; ++i) {
            same = nocase ? Lower(r.data[pos + i]) == Lower(uint8_t(alt[i])) : r.data[pos + i] == uint8_t(alt[i]);
          }
          any = same;
        }
        // A plain alternate fails when no member matched, a negated one when any did. "!(43|44)"
        // fails on 'D' and passes on 'F', consuming len bytes either way.
        if (any == negate) return false;
        pos += len, pc = body + size_t(len) * count;
        break;
      }
      // Each member runs with a continuation past the alternate, so the rest of the pattern is
      // matched inside that call. A member whose rest fails gives way to the next: "(43|4445)46"
      // on "DEF" fails with 43 and matches with 4445, then 46.
      case kAltG: {
        if (pc + 3 > prog.size()) return false;
        const uint32_t count = Get16(prog, pc + 1);
        size_t at = pc + 3;
        std::vector<std::string_view> members;
        for (uint32_t m = 0; m < count; ++m) {
          if (at + 4 > prog.size()) return false;
          const uint32_t n = Get32(prog, at);
          if (at + 4 + n > prog.size()) return false;
          members.push_back(prog.substr(at + 4, n));
          at += 4 + n;
        }
        const Cont rest{prog, at, k};
        for (std::string_view m : members) {
          if (Exec(r, m, 0, pos, &rest)) return true;
        }
        return false;
      }
      // Tries every end from pos + lo up to pos + hi (or the data's end), each by running the rest
      // recursively.
      case kGap: {
        if (pc + 9 > prog.size()) return false;
        const uint32_t lo = Get32(prog, pc + 1), hi = Get32(prog, pc + 5);
        const size_t next = pc + 9;
        if (lo > hi || pos + lo > r.size) return false;
        const size_t last = hi == kUnbounded || pos + hi > r.size ? r.size : pos + hi;
        // With literal bytes next, jump from one occurrence of their first byte to the next.
        const bool lit_next = next + 4 <= prog.size() && uint8_t(prog[next]) == kLit && Get16(prog, next + 1) > 0;
        for (size_t p = pos + lo; p <= last; ++p) {
          if (lit_next) {
            // The search includes last itself only when last is inside the data. When the first
            // byte occurs nowhere further on, no later position can match, so the gap fails at
            // once.
            const void* hit = std::memchr(r.data + p, uint8_t(prog[next + 3]), last - p + (last < r.size ? 1 : 0));
            if (!hit) return false;
            p = size_t(static_cast<const uint8_t*>(hit) - r.data);
          }
          if (Exec(r, prog, next, p, k)) return true;
          // Once the budget is spent, no more positions are tried.
          if (r.steps > kStepBudget) return false;
        }
        return false;
      }
      case kBefore:
        if (pc + 2 > prog.size()) return false;
        if (!ClassAccepts(uint8_t(prog[pc + 1]), true, pos == 0 ? -1 : r.data[pos - 1])) return false;
        pc += 2;
        break;
      case kAfter:
        if (pc + 2 > prog.size()) return false;
        if (!ClassAccepts(uint8_t(prog[pc + 1]), false, pos >= r.size ? -1 : r.data[pos])) return false;
        pc += 2;
        break;
      // Unknown opcodes, including 0, fail the match.
      default: return false;
    }
  }
}

}  // namespace

// pos may equal the data's size, where only an empty remainder or a class test can match. Each
// call gets a fresh Run and so a fresh step budget.
bool MatchProgramAt(std::string_view program, std::string_view data, size_t pos) {
  if (pos > data.size()) return false;
  Run r{reinterpret_cast<const uint8_t*>(data.data()), data.size()};
  return Exec(r, program, 0, pos, nullptr);
}

}  // namespace zefo::knowledge
