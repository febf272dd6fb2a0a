/*
 * Matches one object against a loaded index and returns the names of the signatures found, each
 * once and in the order first found. A Scan made per Match call runs body patterns over one buffer
 * at a time, using four anchor tables and a slow list, and adds whole-object, section and import
 * hashes. Subsignatures of logical signatures are counted per buffer and then settled through byte
 * compares, PCREs and the signature's expression. Match picks the buffers by what the object is.
 * Regexes are compiled on first use into a cache shared under a lock and freed in the destructor.
 * Unless all_match is set, the first name found stops the scan; any allow-list hash of the raw
 * bytes empties the result.
 */
#include "knowledge/set_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <map>
#include <set>

#include "knowledge/body_pattern.h"
#include "knowledge/byte_compare.h"
#include "knowledge/digest.h"
#include "knowledge/index_builder.h"
#include "knowledge/logical_expression.h"
#include "knowledge/object_facts.h"
#include "unpack/html_normalise.h"
#include "unpack/vba_project.h"

namespace zefo::knowledge {

// The state of one Match call: the object's facts, the names found so far, and done, which ends
// every loop once no further names are wanted.
struct SetMatcher::Scan {
  Scan(const SetMatcher& matcher, const MatchRequest& request) : m(matcher), req(request) {}
  const SetMatcher& m;
  const MatchRequest& req;
  ObjectFacts facts;
  std::vector<uint32_t> names;  // name offsets, in order
  std::set<uint32_t> seen;
  bool done = false;

  // Returns false so that a hash lookup stops once done; without all_match, even a name already
  // seen ends the scan.
  bool Add(uint32_t name) {
    if (seen.insert(name).second) names.push_back(name);
    if (!req.all_match) done = true;
    return !done;
  }

  // Whole-object hashes of one buffer (the bytes, or a web page's normalised text).
  void FileHashes(std::string_view buf) {
    // One digest per kind the index holds file hashes for, each looked up together with the
    // buffer's size.
    const IndexView& v = *m.view_;
    uint8_t d[32];
    for (int k = 0; k < kDigestKinds && !done; ++k) {
      if (!v.HasHashes(HashUse::kFile, k)) continue;
      Digest(DigestKind(k), buf, d);
      v.LookupHash(HashUse::kFile, k, d, buf.size(), [&](uint32_t name) { return Add(name); });
    }
  }

  // A PE's section and import hashes.
  void PeHashes() {
    const IndexView& v = *m.view_;
    uint8_t d[32];
    if (facts.type != ObjectType::kPe) return;
    for (int k = 0; k < kDigestKinds && !done; ++k) {
      if (!v.HasHashes(HashUse::kSection, k)) continue;
      for (const auto& s : facts.layout.sections) {
        if (done) break;
        // Sections lying outside the bytes are skipped; the test avoids adding offset and size,
        // which could overflow.
        if (s.offset > req.bytes.size() || s.size > req.bytes.size() - s.offset) continue;
        Digest(DigestKind(k), req.bytes.substr(s.offset, s.size), d);
        v.LookupHash(HashUse::kSection, k, d, s.size, [&](uint32_t name) { return Add(name); });
      }
    }
    // Import hashes cover the whole "dll.function,..." text, and only when a PE has imports.
    for (int k = 0; k < kDigestKinds && !done && !facts.imports.empty(); ++k) {
      if (!v.HasHashes(HashUse::kImport, k)) continue;
      Digest(DigestKind(k), facts.imports, d);
      v.LookupHash(HashUse::kImport, k, d, facts.imports.size(), [&](uint32_t name) { return Add(name); });
    }
  }

  // Only the raw request bytes are checked; the lambda sets hit and returns false, so the lookup
  // stops at the first entry.
  bool Allowed() const {
    const IndexView& v = *m.view_;
    uint8_t d[32];
    for (int k = 0; k < kDigestKinds; ++k) {
      if (!v.HasHashes(HashUse::kAllow, k)) continue;
      Digest(DigestKind(k), req.bytes, d);
      bool hit = false;
      v.LookupHash(HashUse::kAllow, k, d, req.bytes.size(), [&](uint32_t) { return !(hit = true); });
      if (hit) return true;
    }
    return false;
  }

  // One buffer (the raw bytes, or the normalised text).
  void Body(std::string_view buf, bool normalised) {
    const IndexView& v = *m.view_;
    // A copy sized to this buffer; a normalised text gets no entry point or sections, so its
    // offsets cannot rest on those of the raw object.
    ObjectLayout layout = facts.layout;
    layout.size = buf.size();
    if (normalised) layout.entry = -1, layout.sections.clear();
    std::map<uint32_t, std::vector<uint32_t>> counts;  // logical -> per subsig
    std::map<uint32_t, std::vector<int64_t>> lasts;     // logical -> start of each trigger's last match
    // Handles a pattern whose anchor was seen at pos. For example anchor_delta 3 at pos 10 gives
    // start 7, while pos 2 is rejected. It then checks the target, the resolved offset range and
    // the pattern program. Logical subsignatures are only counted; any other pattern names its
    // signature at once.
    auto candidate = [&](uint32_t id, size_t pos) {
      const PatternRecord r = v.Pattern(id);
      if (!TargetApplies(r.target, facts.type, normalised)) return;
      if (pos < r.anchor_delta) return;
      const size_t start = pos - r.anchor_delta;
      OffsetSpec spec;
      spec.kind = OffsetKind(r.offset_kind), spec.n = r.offset_n, spec.shift = r.offset_shift;
      spec.section = r.offset_section;
      uint64_t lo, hi;
      if (!ResolveOffset(spec, layout, &lo, &hi) || start < lo || start > hi) return;
      if (!MatchProgramAt(v.Blob(r.program, r.program_size), buf, start)) return;
      if (r.flags & kPatternLogical) {
        auto& c = counts[r.owner];
        if (c.size() < 64) c.resize(64, 0);
        // Subsignatures numbered 64 or more are never counted.
        if (r.subsig < 64) ++c[r.subsig];
        if ((r.flags & kPatternTrigger) && r.subsig < 64) {
          auto& l = lasts[r.owner];
          if (l.size() < 64) l.resize(64, -1);
          // Positions rise as the buffer is scanned, so the maximum is the start of the trigger's
          // latest match.
          l[r.subsig] = std::max<int64_t>(l[r.subsig], int64_t(start));
        }
      } else {
        Add(r.owner);
      }
    };
    const auto* p = reinterpret_cast<const uint8_t*>(buf.data());
    const size_t n = buf.size();
    // Tables 0 and 2 key on 4 bytes, 1 and 3 on 2 bytes; tables 2 and 3 fold case, so their keys
    // are built from lower-cased bytes.
    for (int t = 0; t < 4 && !done; ++t) {
      const AnchorTableView& a = v.anchors(t);
      if (a.empty()) continue;
      const int width = t % 2 == 0 ? 4 : 2;
      const bool fold = t >= 2;
      for (size_t i = 0; i + width <= n && !done; ++i) {
        uint32_t key = 0;
        if (fold) {
          // The first byte goes to the lowest 8 bits of the key.
          for (int j = 0; j < width; ++j) key |= uint32_t(std::tolower(p[i + j])) << (8 * j);
        } else if (width == 4) {
          std::memcpy(&key, p + i, 4);
        } else {
          key = uint32_t(p[i]) | (uint32_t(p[i + 1]) << 8);
        }
        const uint32_t b = AnchorBucket(key, width, a.bits);
        // Bucket b holds entries starts[b] up to starts[b+1], each 8 bytes: the key, then a
        // pattern id; the key is compared because a bucket can hold several keys.
        const uint32_t from = Load32(a.starts + 4 * size_t(b)), to = Load32(a.starts + 4 * size_t(b) + 4);
        for (uint32_t e = from; e < to && !done; ++e) {
          if (Load32(a.entries + 8 * size_t(e)) == key) candidate(Load32(a.entries + 8 * size_t(e) + 4), i);
        }
      }
    }
    // Patterns without an anchor are tried at every position of their range up to the end; for
    // example lo 0, hi 10 and n 5 tries 0 to 5.
    for (uint32_t s = 0; s < v.slow_count() && !done; ++s) {
      const uint32_t id = v.Slow(s);
      const PatternRecord r = v.Pattern(id);
      OffsetSpec spec;
      spec.kind = OffsetKind(r.offset_kind), spec.n = r.offset_n, spec.shift = r.offset_shift;
      spec.section = r.offset_section;
      uint64_t lo, hi;
      if (!ResolveOffset(spec, layout, &lo, &hi)) continue;
      for (uint64_t at = lo; at <= std::min<uint64_t>(hi, n) && !done; ++at) candidate(id, size_t(at));
    }
    // Signatures flagged zero-true are evaluated even when none of their subsignatures matched,
    // with all counts zero.
    for (uint32_t id : m.zero_true_) counts.try_emplace(id);
    for (auto& [id, c] : counts) {
      if (c.size() < 64) c.resize(64, 0);
      if (done) break;
      const auto l = lasts.find(id);
      Logical(id, c, l == lasts.end() ? nullptr : &l->second, buf, normalised, layout);
    }
  }

  // lasts: where each trigger's last match starts (-1: none), or null when none matched.
  void Logical(uint32_t id, std::vector<uint32_t>& counts, const std::vector<int64_t>* lasts, std::string_view buf,
               bool normalised, const ObjectLayout& layout) {
    const IndexView& v = *m.view_;
    const LogicalRecord r = v.Logical(id);
    if ((r.flags & kLogicalNever) || (r.top_level_only && req.depth > 0)) return;
    if (!TargetApplies(r.target, facts.type, normalised)) return;
    // The size, entry point and section checks use the raw object, even when buf is a normalised
    // text.
    const uint64_t size = req.bytes.size();
    if (size < r.file_size_min || size > r.file_size_max) return;
    // The default range of 0 to the maximum means no check; any other range needs an entry point.
    if (r.entry_min || r.entry_max != ~uint64_t{0}) {
      if (facts.layout.entry < 0 || uint64_t(facts.layout.entry) < r.entry_min ||
          uint64_t(facts.layout.entry) > r.entry_max) {
        return;
      }
    }
    if (r.sections_min || r.sections_max != ~uint32_t{0}) {
      const uint64_t ns = facts.layout.sections.size();
      if (facts.type != ObjectType::kPe || ns < r.sections_min || ns > r.sections_max) return;
    }
    for (uint32_t i = 0; i < r.compare_count; ++i) {
      const ByteCompareRecord bc = v.ByteCompare(r.compare_first + i);
      if (bc.subsig >= 64 || bc.trigger >= 64) continue;
      const int64_t at = lasts ? (*lasts)[bc.trigger] : -1;
      // Overwrites the subsignature's count with 0 or 1, reading at the trigger's latest match,
      // and gives 0 when the trigger never matched.
      counts[bc.subsig] = at >= 0 && ByteCompareHolds(bc, buf, uint64_t(at)) ? 1 : 0;
    }
    for (uint32_t i = 0; i < r.pcre_count; ++i) {
      const PcreRecord pr = v.Pcre(r.pcre_first + i);
      if (pr.subsig >= 64) continue;
      // Byte compares are settled first, so a PCRE's trigger expression sees their results; the
      // number of regex matches becomes the count.
      if (!EvaluateExpression(v.Blob(pr.trigger, pr.trigger_size), counts.data(), r.subsigs)) continue;
      counts[pr.subsig] = Regex(r.pcre_first + i, pr, buf, layout);
    }
    if (EvaluateExpression(v.Blob(r.expression, r.expression_size), counts.data(), r.subsigs)) Add(r.name);
  }

  // Returns the number of matches, 0 when the regex did not compile or its offset range starts
  // past the buffer.
  uint32_t Regex(uint32_t index, const PcreRecord& pr, std::string_view buf, const ObjectLayout& layout) {
    auto* code = static_cast<pcre2_code*>(m.Regex(index));
    if (!code) return 0;
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    pcre2_match_context* mc = pcre2_match_context_create(nullptr);
    // Hitting these limits gives a negative rc, handled below like no match.
    pcre2_set_match_limit(mc, 100000);
    pcre2_set_depth_limit(mc, 2000);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(buf.data());
    size_t length = buf.size(), from = 0, last_start = buf.size();
    uint32_t options = (pr.flags & kPcreAnchored) ? PCRE2_ANCHORED : 0;
    if (pr.flags & kPcreHasOffset) {
      OffsetSpec spec;
      spec.kind = OffsetKind(pr.offset_kind), spec.n = pr.offset_n, spec.shift = pr.offset_shift;
      spec.section = pr.offset_section;
      uint64_t lo, hi;
      if (!ResolveOffset(spec, layout, &lo, &hi) || lo > buf.size()) {
        pcre2_match_context_free(mc);
        pcre2_match_data_free(md);
        return 0;
      }
      from = size_t(lo);
      // The search starts at lo and the subject ends at lo plus the shift; for example lo 100 and
      // shift 20 searches bytes 100 to 119.
      if (pr.flags & kPcreEncompass) {
        length = std::min<uint64_t>(buf.size(), lo + pr.offset_shift);
      } else if (!(pr.flags & kPcreRolling)) {
        options |= PCRE2_ANCHORED;
        last_start = std::min<uint64_t>(hi, buf.size());
      }
    }
    uint32_t count = 0;
    size_t at = from;
    while (at <= length) {
      const int rc = pcre2_match(code, subject, length, at, options, md, mc);
      if (rc < 0) {
        // Steps to the next start only for an anchored regex with an offset; otherwise the first
        // failure ends the count.
        if ((options & PCRE2_ANCHORED) && at < last_start && (pr.flags & kPcreHasOffset)) {
          ++at;
          continue;
        }
        break;
      }
      ++count;
      // A regex that is not global counts at most one match.
      if (!(pr.flags & kPcreGlobal)) break;
      const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
      // An empty match moves on by one byte so the loop always advances.
      at = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
      if (options & PCRE2_ANCHORED) break;
    }
    pcre2_match_context_free(mc);
    pcre2_match_data_free(md);
    return count;
  }
};

// Zero-true logical signatures are found once here, so no Body call has to search for them.
SetMatcher::SetMatcher(const IndexView* view) : view_(view) {
  for (uint32_t i = 0; i < view->logical_count(); ++i) {
    if (view->Logical(i).flags & kLogicalZeroTrue) zero_true_.push_back(i);
  }
}

SetMatcher::~SetMatcher() {
  for (auto& [id, code] : regexes_) pcre2_code_free(static_cast<pcre2_code*>(code));
}

// The cache is shared by const Match calls, hence the lock. Empty or failing text is cached as
// null, is not compiled again, and counts 0 matches.
void* SetMatcher::Regex(uint32_t index) const {
  std::lock_guard lock(mu_);
  const auto it = regexes_.find(index);
  if (it != regexes_.end()) return it->second;
  const PcreRecord pr = view_->Pcre(index);
  const std::string_view text = view_->Blob(pr.regex, pr.regex_size);
  uint32_t options = 0;
  if (pr.flags & kPcreCaseless) options |= PCRE2_CASELESS;
  if (pr.flags & kPcreDotall) options |= PCRE2_DOTALL;
  if (pr.flags & kPcreMultiline) options |= PCRE2_MULTILINE;
  if (pr.flags & kPcreExtended) options |= PCRE2_EXTENDED;
  if (pr.flags & kPcreUngreedy) options |= PCRE2_UNGREEDY;
  if (pr.flags & kPcreDollarEnd) options |= PCRE2_DOLLAR_ENDONLY;
  int code;
  PCRE2_SIZE at;
  pcre2_code* re = text.empty() ? nullptr
                                : pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &code,
                                                &at, nullptr);
  regexes_[index] = re;
  return re;
}

std::vector<std::string> SetMatcher::Match(const MatchRequest& req) const {
  Scan s(*this, req);
  if (req.vba_source) {
    // A macro's source is a script: matched in its normalised form only, by target 0.
    const std::string text = NormaliseVbaSource(req.bytes);
    s.facts.type = ObjectType::kScript;
    s.facts.layout.size = text.size();
    s.FileHashes(text);
    if (!s.done && view_->pattern_count()) s.Body(text, false);
  } else if ((s.facts = ExamineObject(req.bytes)).type == ObjectType::kHtml) {
    // A web page is matched in its normalised texts only, each hashed as an object.
    const NormalisedHtml html = NormaliseHtml(req.bytes);
    // Every non-empty text is hashed before any patterns run; the page's raw bytes are neither
    // hashed nor run through patterns.
    for (const std::string* text : {&html.nocomment, &html.notags, &html.scripts}) {
      if (!text->empty()) s.FileHashes(*text);
    }
    for (const std::string* text : {&html.nocomment, &html.notags, &html.scripts}) {
      if (!s.done && !text->empty() && view_->pattern_count()) s.Body(*text, true);
    }
  } else {
    // The order names come in: the raw bytes' patterns, the object's hashes, then the
    // patterns of a text's normalised form.
    if (view_->pattern_count()) s.Body(req.bytes, false);
    if (!s.done) s.FileHashes(req.bytes);
    if (!s.done) s.PeHashes();
    // Only objects typed as text get a normalised pass.
    if (!s.done && view_->pattern_count() && s.facts.type == ObjectType::kText) {
      const std::string norm = NormaliseText(req.bytes);
      s.Body(norm, true);
    }
  }
  std::vector<std::string> out;
  // The allow list is consulted only when something matched.
  if (s.names.empty() || s.Allowed()) return out;
  for (uint32_t n : s.names) out.emplace_back(view_->Name(n));
  return out;
}

}  // namespace zefo::knowledge
