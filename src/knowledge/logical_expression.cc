/*
 * Parses a logical expression and evaluates it in the same pass. Each term and operator yields a
 * Value holding truth, a match count and a bit mask of the sub-signatures behind it.
 * CheckExpression runs the parser with no counts, so every index counts 0 and only the syntax and
 * the highest index matter.
 */
#include "knowledge/logical_expression.h"

namespace zefo::knowledge {
namespace {

struct Value {
  bool truth = false;
  uint64_t count = 0;
  uint64_t distinct = 0;  // bit per sub-signature that matched inside
};

class Expr {
 public:
  Expr(std::string_view s, const uint32_t* counts, int n) : s_(s), counts_(counts), n_(n) {}

  bool Parse(Value* out) {
    if (!ParseExpr(out, 0)) return false;
    Skip();
    return pos_ == s_.size() || Fail("unexpected text after the expression");
  }
  int highest = -1;
  std::string error;

 private:
  bool Fail(const char* why) {
    if (error.empty()) error = why;
    return false;
  }
  void Skip() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  // Reads at most 9 digits, so the value stays below 10^9. In 1234567890 the tenth digit is left
  // unread and then fails as trailing text.
  bool Number(uint64_t* v) {
    Skip();
    const size_t start = pos_;
    uint64_t n = 0;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9' && pos_ - start < 9) n = n * 10 + uint64_t(s_[pos_++] - '0');
    if (pos_ == start) return false;
    *v = n;
    return true;
  }
  // *joined: the expression has an operator at its top (a block of one term does not).
  bool ParseExpr(Value* out, int depth, bool* joined = nullptr) {
    // Bounds the recursion for long chains of operators as well as for deep parentheses.
    if (depth > 200) return Fail("expression nested too deeply");
    Value left;
    bool single = false;
    if (!ParseTerm(&left, depth, &single)) return false;
    Skip();
    if (joined) *joined = pos_ < s_.size() && (s_[pos_] == '&' || s_[pos_] == '|');
    if (pos_ < s_.size() && (s_[pos_] == '&' || s_[pos_] == '|')) {
      const char op = s_[pos_++];
      Value right;
      if (!ParseExpr(&right, depth + 1)) return false;
      // For &, a false result drops the count and mask to 0, while | sums both sides even when one
      // side is false. With counts {3,2,1,0}, 3&1|0 parses as 3&(1|0): the right side is true with
      // count 5, but 3 is false, so the whole is false.
      out->distinct = left.distinct | right.distinct;
      if (op == '&') {
        out->truth = left.truth && right.truth;
        out->count = out->truth ? left.count + right.count : 0;
        if (!out->truth) out->distinct = 0;
      } else {
        out->truth = left.truth || right.truth;
        out->count = left.count + right.count;
      }
      return true;
    }
    *out = left;
    return true;
  }
  bool ParseTerm(Value* out, int depth, bool* single) {
    Skip();
    if (pos_ >= s_.size()) return Fail("expression ends too early");
    bool lone_block = false;
    if (s_[pos_] == '(') {
      ++pos_;
      bool joined = false;
      if (!ParseExpr(out, depth + 1, &joined)) return false;
      Skip();
      if (pos_ >= s_.size() || s_[pos_] != ')') return Fail("missing )");
      ++pos_;
      *single = false;
      lone_block = !joined;
    } else {
      uint64_t index;
      if (!Number(&index)) return Fail("bad sub-signature index");
      // Indices stop at 63 because distinct is a 64-bit mask.
      if (index > 63) return Fail("sub-signature index above 63");
      highest = std::max(highest, int(index));
      // Without counts, or for an index at or past n, the count is 0.
      const uint32_t c = counts_ && int(index) < n_ ? counts_[index] : 0;
      out->count = c, out->truth = c > 0, out->distinct = c ? uint64_t{1} << index : 0;
      *single = true;
    }
    Skip();
    if (pos_ < s_.size() && (s_[pos_] == '=' || s_[pos_] == '>' || s_[pos_] == '<')) {
      // (0)>1 is refused: a count needs an index or a block joined by an operator.
      if (lone_block) return Fail("a count on a block of one term");
      const char cmp = s_[pos_++];
      uint64_t x, y = 0;
      if (!Number(&x)) return Fail("bad count");
      bool has_y = false;
      Skip();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        if (!Number(&y)) return Fail("bad count");
        has_y = true;
      }
      bool t = cmp == '=' ? out->count == x : cmp == '>' ? out->count > x : out->count < x;
      // The ,Y part counts only on a block. (0|1|2)=6,3 holds with counts {3,2,1} because the
      // count is 6 and three bits are set. On a single index, as in 0>1,5, it is ignored.
      if (has_y && !*single) t = t && uint64_t(__builtin_popcountll(out->distinct)) >= y;
      out->truth = t;
    }
    return true;
  }

  std::string_view s_;
  const uint32_t* counts_;
  int n_;
  size_t pos_ = 0;
};

}  // namespace

bool CheckExpression(std::string_view text, int* highest, std::string* error) {
  Expr e(text, nullptr, 0);
  Value v;
  if (!e.Parse(&v)) return *error = e.error, false;
  *highest = e.highest;
  return true;
}

bool EvaluateExpression(std::string_view text, const uint32_t* counts, int n) {
  Expr e(text, counts, n);
  Value v;
  return e.Parse(&v) && v.truth;
}

}  // namespace zefo::knowledge
