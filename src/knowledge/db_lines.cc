/*
 * Parses one line of a signature database into records added to the builder in ctx, dispatching on
 * LineKind to hash lines (file, section, import, allow), body-pattern lines or logical lines.
 * Ignore-list lines are parsed separately into a set. Each parser first checks the whole line and
 * returns false with a reason when it is malformed. Only after that is a line tested against the
 * functionality level, target, ignore list and unsupported features, which skip it with a count in
 * ctx.skipped rather than failing. A loaded line registers its name through NameOf, adds its
 * records through ctx.builder and bumps a count in ctx.counts.
 */
#include "knowledge/db_lines.h"

// Must be defined before pcre2.h to select the 8-bit API.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <vector>

#include "knowledge/byte_compare.h"
#include "knowledge/digest.h"
#include "knowledge/logical_expression.h"
#include "knowledge/signature_offset.h"

namespace zefo::knowledge {
namespace {

// Empty fields are kept, so n separators always give n+1 views into s.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    const size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

// Digits only, with no sign. At most 19 digits are allowed, so n*10 never overflows 64 bits.
bool Decimal(std::string_view s, uint64_t* v) {
  if (s.empty() || s.size() > 19) return false;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + uint64_t(c - '0');
  }
  *v = n;
  return true;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digest kind and bytes of a hex hash; false when it is not 32, 40 or 64 hex digits.
bool HashText(std::string_view s, int* kind, uint8_t* out) {
  if (s.size() == 32) *kind = 0;
  else if (s.size() == 40) *kind = 1;
  else if (s.size() == 64) *kind = 2;
  else return false;
  // Two hex digits per byte, high nibble first. The out buffer needs 32 bytes for the longest
  // kind.
  for (size_t i = 0; i < s.size(); i += 2) {
    const int hi = Hex(s[i]), lo = Hex(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i / 2] = uint8_t(hi * 16 + lo);
  }
  return true;
}

// Does nothing when the counter map is absent.
void Count(std::map<std::string, uint64_t>* m, const std::string& key) {
  if (m) ++(*m)[key];
}

bool Ignored(const LineContext& ctx, std::string_view name, std::string_view line) {
  if (!ctx.ignored || ctx.ignored->empty()) return false;
  const std::string key(name);
  // A bare name in the set ignores every line with that name.
  if (ctx.ignored->count(key)) return true;
  // Entries with a line digest sort right after the bare name.
  const auto next = ctx.ignored->lower_bound(key + ":");
  // The line's MD5 is computed only when some name:digest entry exists for this name.
  if (next == ctx.ignored->end() || next->compare(0, key.size() + 1, key + ":") != 0) return false;
  return ctx.ignored->count(key + ":" + DigestHex(DigestKind::kMd5, line)) != 0;
}

uint32_t NameOf(LineContext& ctx, std::string_view name) { return ctx.builder->AddName(name, ctx.suffix); }

bool HashLine(LineKind kind, std::string_view line, LineContext& ctx, std::string* why) {
  std::string_view f[6];
  size_t nf = 0;
  for (size_t start = 0;;) {
    const size_t at = line.find(':', start);
    // f holds at most six fields. A seventh is refused before it is stored, and a count of six is
    // refused just below.
    if (nf == 6) return *why = "wrong number of fields", false;
    f[nf++] = line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  if (nf < 3 || nf > 5) return *why = "wrong number of fields", false;
  const bool section = kind == LineKind::kSectionHash;
  // Section hashes put the size first and the hash second; every other kind puts the hash first.
  const std::string_view hash = section ? f[1] : f[0], size_text = section ? f[0] : f[1], name = f[2];
  int dkind;
  uint8_t digest[32];
  if (!HashText(hash, &dkind, digest)) return *why = "malformed hash string", false;
  if (name.empty()) return *why = "empty signature name", false;
  uint64_t size = 0;
  bool inside = true;
  const std::string_view* min = nf > 3 ? &f[3] : nullptr;
  const std::string_view* max = nf > 4 ? &f[4] : nullptr;
  // Fields 3 and 4 are the optional minimum and maximum functionality levels.
  if (!LevelFields(min, max, &inside, why)) return false;
  // A '*' size matches any size. It is accepted only with a minimum level of at least 73.
  if (size_text == "*") {
    uint64_t m = 0;
    if (!min || !Decimal(*min, &m) || m < 73) {
      return *why = "minimum FLEVEL field must be at least 73 for a wildcard size", false;
    }
    size = kAnySize;
  } else if (!Decimal(size_text, &size)) {
    return *why = "malformed size", false;
  }
  // Skipping happens only after full validation, so a malformed line fails even when it would
  // otherwise be skipped.
  if (!inside) return Count(ctx.skipped, "functionality level"), true;
  // Allow lines are never ignored and are stored with name 0.
  if (kind != LineKind::kAllow && Ignored(ctx, name, line)) return Count(ctx.skipped, "ignored"), true;
  const HashUse use = kind == LineKind::kFileHash ? HashUse::kFile
                      : kind == LineKind::kSectionHash ? HashUse::kSection
                      : kind == LineKind::kImportHash ? HashUse::kImport
                                                      : HashUse::kAllow;
  ctx.builder->AddHash(use, dkind, digest, size, kind == LineKind::kAllow ? 0 : NameOf(ctx, name));
  static const std::string kKeys[4][3] = {{"hash md5", "hash sha1", "hash sha256"},
                                          {"section hash md5", "section hash sha1", "section hash sha256"},
                                          {"import hash md5", "import hash sha1", "import hash sha256"},
                                          {"allow md5", "allow sha1", "allow sha256"}};
  // int(use) selects the row, so the rows of kKeys follow HashUse's numeric order; dkind selects
  // md5, sha1 or sha256.
  if (ctx.counts) ++(*ctx.counts)[kKeys[int(use)][dkind]];
  return true;
}

// Whether a target counts as executable decides how ParseOffset reads offsets.
bool ExecutableTarget(uint64_t t) { return t == 1 || t == 6 || t == 9; }

void RecordOffset(const OffsetSpec& o, PatternRecord* r) {
  r->offset_kind = uint8_t(o.kind);
  r->offset_n = o.n;
  r->offset_shift = o.shift;
  r->offset_section = o.section;
}

bool BodyLine(std::string_view line, LineContext& ctx, std::string* why) {
  const auto f = Split(line, ':');
  // The fields are name, target, offset and hex pattern, plus two optional level fields.
  if (f.size() < 4 || f.size() > 6) return *why = "wrong number of fields", false;
  if (f[0].empty()) return *why = "empty signature name", false;
  uint64_t target;
  if (!Decimal(f[1], &target)) return *why = "invalid target type", false;
  bool inside = true;
  if (!LevelFields(f.size() > 4 ? &f[4] : nullptr, f.size() > 5 ? &f[5] : nullptr, &inside, why)) return false;
  OffsetSpec offset;
  if (!ParseOffset(f[2], ExecutableTarget(target), &offset, why)) return false;
  CompiledPattern pattern;
  if (!CompilePattern(f[3], PatternModifiers{}, true, &pattern, why)) return false;
  if (!inside) return Count(ctx.skipped, "functionality level"), true;
  // Targets of 15 and above load as skipped rather than as errors.
  if (target >= 15) return Count(ctx.skipped, "unknown target type"), true;
  if (Ignored(ctx, f[0], line)) return Count(ctx.skipped, "ignored"), true;
  PatternRecord r{};
  r.owner = NameOf(ctx, f[0]);
  r.target = uint8_t(target);
  RecordOffset(offset, &r);
  ctx.builder->AddPattern(r, pattern);
  Count(ctx.counts, "body");
  return true;
}

// Parses lo-hi with decimal ends. A range without '-' is malformed.
bool Range(std::string_view v, uint64_t* lo, uint64_t* hi) {
  const size_t dash = v.find('-');
  if (dash == std::string_view::npos) return false;
  if (!Decimal(v.substr(0, dash), lo)) return false;
  if (dash + 1 == v.size()) return *hi = 0, true;  // "n-": loads, never met
  return Decimal(v.substr(dash + 1), hi);
}

// One subsignature of a logical signature: a body pattern or a PCRE.
struct Subsig {
  bool pcre = false;
  OffsetSpec offset;
  CompiledPattern pattern;
  CompiledPattern ascii;  // ::wa: the plain form beside the wide one
  bool has_ascii = false;
  // trigger is the logical expression gating the PCRE. regex is the text between the first and
  // last '/'.
  std::string trigger, regex;
  uint16_t flags = 0;
  // When set, byte_compare holds the parsed record and the sub-signature adds no pattern.
  bool compare = false;
  ByteCompareRecord byte_compare{};
};

bool ParsePcre(std::string_view s, bool exe, int index, Subsig* out, std::string* why) {
  // The first and last '/' delimit the regex, so the regex may itself contain '/'. Flag letters
  // follow the last '/'.
  const size_t first = s.find('/'), last = s.rfind('/');
  if (first == last) return *why = "PCRE sub-signature needs /regex/", false;
  std::string_view head = s.substr(0, first);
  const size_t colon = head.find(':');
  // The text before the first '/' is an optional offset and ':', then the trigger expression.
  if (colon != std::string_view::npos) {
    if (!ParseOffset(head.substr(0, colon), exe, &out->offset, why)) return false;
    out->flags |= kPcreHasOffset;
    head = head.substr(colon + 1);
  }
  if (head.empty()) return *why = "PCRE subsig must contain logical trigger", false;
  int highest = -1;
  if (!CheckExpression(head, &highest, why)) return false;
  // A trigger may name only earlier sub-signatures: sub-signature 2 may use 0&1 but not 2.
  if (highest >= index) return *why = "PCRE trigger refers to a later sub-signature", false;
  out->trigger = std::string(head);
  out->regex = std::string(s.substr(first + 1, last - first - 1));
  if (out->regex.empty()) return *why = "empty PCRE", false;
  for (char c : s.substr(last + 1)) {
    switch (c) {
      case 'g': out->flags |= kPcreGlobal; break;
      case 'r': out->flags |= kPcreRolling; break;
      case 'e': out->flags |= kPcreEncompass; break;
      case 'i': out->flags |= kPcreCaseless; break;
      case 's': out->flags |= kPcreDotall; break;
      case 'm': out->flags |= kPcreMultiline; break;
      case 'x': out->flags |= kPcreExtended; break;
      case 'U': out->flags |= kPcreUngreedy; break;
      case 'A': out->flags |= kPcreAnchored; break;
      case 'E': out->flags |= kPcreDollarEnd; break;
      default: return *why = std::string("invalid PCRE flag ") + c, false;
    }
  }
  int code;
  PCRE2_SIZE at;
  // Compiled only to check it; the compiled code is freed right away, and the record keeps the
  // text and flags.
  pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(out->regex.data()), out->regex.size(), 0, &code, &at,
                                 nullptr);
  if (!re) return *why = "PCRE does not compile", false;
  pcre2_code_free(re);
  out->pcre = true;
  return true;
}

bool ParseSubsig(std::string_view s, bool exe, int index, Subsig* out, std::string* why, std::string* unsupported) {
  if (s.empty()) return *why = "empty sub-signature", false;
  // Unsupported forms return true with unsupported set. The line still validates and is later
  // skipped rather than refused, and the last such form found names the skip.
  if (s.find("fuzzy_img#") != std::string_view::npos) return *unsupported = "fuzzy image hash", true;
  if (s[0] == '$' || s.find("${") != std::string_view::npos) return *unsupported = "macro", true;
  // compare is set before parsing, so the caller knows the kind even when ParseByteCompare fails.
  if (IsByteCompare(s)) return out->compare = true, ParseByteCompare(s, &out->byte_compare, why);
  if (s.find('/') != std::string_view::npos) return ParsePcre(s, exe, index, out, why);
  PatternModifiers mods;
  std::string_view body = s;
  // The options after "::" are i, w, a and f. Any other letter fails.
  const size_t mod = s.find("::");
  if (mod != std::string_view::npos) {
    for (char c : s.substr(mod + 2)) {
      if (c == 'i') mods.nocase = true;
      else if (c == 'w') mods.wide = true;
      else if (c == 'a') mods.ascii = true;
      else if (c == 'f') mods.fullword = true;
      else return *why = "invalid sub-signature option", false;
    }
    body = s.substr(0, mod);
  }
  // An optional offset precedes the first ':' of the body.
  const size_t colon = body.find(':');
  if (colon != std::string_view::npos) {
    if (!ParseOffset(body.substr(0, colon), exe, &out->offset, why)) return false;
    body = body.substr(colon + 1);
  }
  PatternModifiers first = mods;
  if (!CompilePattern(body, first, false, &out->pattern, why)) return false;
  // With both w and a, the pattern is compiled twice, once wide and once plain.
  if (mods.wide && mods.ascii) {
    PatternModifiers plain = mods;
    plain.wide = false;
    if (!CompilePattern(body, plain, false, &out->ascii, why)) return false;
    out->has_ascii = true;
  }
  return true;
}

bool LogicalLine(std::string_view line, LineContext& ctx, std::string* why) {
  // The fields are name, target description, expression, then one field per sub-signature, so nsub
  // is the field count minus 3.
  const auto f = Split(line, ';');
  if (f.size() < 4) return *why = "wrong number of fields", false;
  if (f[0].empty()) return *why = "empty signature name", false;
  LogicalRecord rec{};
  // Maxima start at their largest value, so an absent range never restricts.
  rec.file_size_max = rec.entry_max = ~uint64_t{0};
  rec.sections_max = ~uint32_t{0};
  bool has_target = false, inside = true, has_engine = false, unknown_key = false;
  const auto keys = Split(f[1], ',');
  for (size_t k = 0; k < keys.size(); ++k) {
    const size_t colon = keys[k].find(':');
    if (colon == std::string_view::npos) return *why = "malformed target description block", false;
    const std::string_view key = keys[k].substr(0, colon), value = keys[k].substr(colon + 1);
    uint64_t lo = 0, hi = 0;
    if (key == "Engine") {
      // Engine must come first. A minimum of 51 or more unlocks the keys other than Target.
      if (k != 0) return *why = "Engine must be the first TDB key", false;
      if (!Range(value, &lo, &hi)) return *why = "malformed Engine range", false;
      inside = lo <= kEngineLevel && kEngineLevel <= hi;
      has_engine = lo >= 51;
      continue;
    }
    if (key == "Target") {
      if (!Decimal(value, &lo)) return *why = "malformed Target", false;
      // Target is clamped to 255. Values of 15 and above are skipped later.
      rec.target = uint8_t(lo > 255 ? 255 : lo);
      has_target = true;
      continue;
    }
    if (!has_engine) return *why = "TDB keys need Engine with a minimum of at least 51 first", false;
    if (key == "FileSize" || key == "EntryPoint" || key == "NumberOfSections") {
      if (!Range(value, &lo, &hi)) return *why = "malformed range in TDB", false;
      if (key == "FileSize") rec.file_size_min = lo, rec.file_size_max = hi;
      else if (key == "EntryPoint") rec.entry_min = lo, rec.entry_max = hi;
      else rec.sections_min = uint32_t(lo), rec.sections_max = uint32_t(std::min<uint64_t>(hi, ~uint32_t{0}));
    } else if (key == "Container") {
      // Container CL_TYPE_ANY only marks the record top-level-only. Any other container, and the
      // intermediates, handler and icon keys, set kLogicalNever, which skips the line.
      if (value == "CL_TYPE_ANY") rec.top_level_only = 1;
      else rec.flags |= kLogicalNever;
    } else if (key == "Intermediates" || key == "HandlerType" || key == "IconGroup1" || key == "IconGroup2") {
      rec.flags |= kLogicalNever;
    } else {
      // An unknown key does not fail the line; it skips it after validation.
      unknown_key = true;
    }
  }
  if (!has_target) return *why = "No target specified in TDB", false;
  const size_t nsub = f.size() - 3;
  if (nsub > 64) return *why = "more than 64 sub-signatures", false;
  int highest = -1;
  if (!CheckExpression(f[2], &highest, why)) return false;
  // The expression's highest index must be exactly nsub-1: "0&1" needs two sub-signatures.
  if (highest + 1 != int(nsub)) return *why = "the expression's sub-signatures do not match their number", false;
  const bool exe = ExecutableTarget(rec.target);
  std::vector<Subsig> subs(nsub);
  std::string unsupported;
  for (size_t i = 0; i < nsub; ++i) {
    if (!ParseSubsig(f[3 + i], exe, int(i), &subs[i], why, &unsupported)) return false;
  }
  if (!inside) return Count(ctx.skipped, "functionality level"), true;
  if (unknown_key) return Count(ctx.skipped, "unknown target description key"), true;
  if (rec.target >= 15) return Count(ctx.skipped, "unknown target type"), true;
  if (!unsupported.empty()) return Count(ctx.skipped, "logical with " + unsupported + " (not run)"), true;
  if (rec.flags & kLogicalNever) {
    return Count(ctx.skipped, "logical with a container, handler or icon condition (not run)"), true;
  }
  if (Ignored(ctx, f[0], line)) return Count(ctx.skipped, "ignored"), true;
  rec.name = NameOf(ctx, f[0]);
  rec.expression = ctx.builder->AddBlob(f[2]);
  rec.expression_size = uint32_t(f[2].size());
  rec.subsigs = uint8_t(nsub);
  // Evaluating with every count at zero shows whether the expression holds when nothing matched.
  // Such a logical gets kLogicalZeroTrue.
  const uint32_t zeros[64] = {};
  if (EvaluateExpression(f[2], zeros, int(nsub))) rec.flags |= kLogicalZeroTrue;
  // The builder's counts before this line's records. The records added below are consecutive, so
  // these index this logical's PCRE and compare records.
  rec.pcre_first = ctx.builder->pcre_count();
  rec.compare_first = ctx.builder->compare_count();
  // Marks the pattern sub-signatures named by a byte compare. They get kPatternTrigger below.
  std::vector<bool> triggers(nsub, false);
  for (Subsig& s : subs) {
    rec.pcre_count += s.pcre;
    if (!s.compare) continue;
    ++rec.compare_count;
    // A trigger that is not a body pattern of this signature loads and never holds.
    const size_t t = s.byte_compare.trigger;
    if (t >= nsub || subs[t].pcre || subs[t].compare) s.byte_compare.flags |= kCompareNever;
    else triggers[t] = true;
  }
  // Added before its sub-records, so that the returned id can tag each of them.
  const uint32_t id = ctx.builder->AddLogical(rec);
  for (size_t i = 0; i < nsub; ++i) {
    const Subsig& s = subs[i];
    if (s.pcre) {
      PcreRecord p{};
      p.logical = id;
      p.subsig = uint8_t(i);
      p.flags = s.flags;
      p.offset_kind = uint8_t(s.offset.kind);
      p.offset_n = s.offset.n, p.offset_shift = s.offset.shift, p.offset_section = s.offset.section;
      p.trigger = ctx.builder->AddBlob(s.trigger), p.trigger_size = uint32_t(s.trigger.size());
      p.regex = ctx.builder->AddBlob(s.regex), p.regex_size = uint32_t(s.regex.size());
      ctx.builder->AddPcre(p);
      continue;
    }
    if (s.compare) {
      ByteCompareRecord c = s.byte_compare;
      c.logical = id;
      c.subsig = uint8_t(i);
      ctx.builder->AddByteCompare(c);
      continue;
    }
    PatternRecord r{};
    r.owner = id;
    r.subsig = uint8_t(i);
    r.target = rec.target;
    r.flags = kPatternLogical | (triggers[i] ? kPatternTrigger : 0);
    RecordOffset(s.offset, &r);
    ctx.builder->AddPattern(r, s.pattern);
    // A ::wa sub-signature adds a second, plain pattern under the same record fields.
    if (s.has_ascii) ctx.builder->AddPattern(r, s.ascii);
  }
  Count(ctx.counts, "logical");
  return true;
}

}  // namespace

bool LevelFields(const std::string_view* min, const std::string_view* max, bool* inside, std::string* why) {
  uint64_t lo = 0, hi = ~uint64_t{0};
  // An empty or absent minimum means 0, and an absent maximum means no upper bound.
  if (min && !min->empty() && !Decimal(*min, &lo)) return *why = "malformed functionality level", false;
  if (max) {
    if (max->empty()) hi = 0;  // an empty maximum: the record is never loaded
    else if (!Decimal(*max, &hi)) return *why = "malformed functionality level", false;
  }
  *inside = lo <= uint64_t(kEngineLevel) && uint64_t(kEngineLevel) <= hi;
  return true;
}

bool ParseDatabaseLine(LineKind kind, std::string_view line, LineContext& ctx, std::string* why) {
  switch (kind) {
    case LineKind::kBody: return BodyLine(line, ctx, why);
    case LineKind::kLogical: return LogicalLine(line, ctx, why);
    // Every kind other than body and logical is a hash kind.
    default: return HashLine(kind, line, ctx, why);
  }
}

bool ParseIgnoreLine(std::string_view line, bool legacy, std::set<std::string>* ignored, std::string* why) {
  const auto f = Split(line, ':');
  if (legacy) {
    // A legacy line is either a bare name or three fields with the name last.
    if (f.size() != 1 && f.size() != 3) return *why = "malformed ignore line", false;
    if (f.back().empty()) return *why = "empty signature name", false;
    ignored->insert(std::string(f.back()));
    return true;
  }
  // A line is a name or name:md5. The MD5 must be 32 characters and is stored lowercased as
  // name:md5, the key form Ignored looks up.
  if (f.size() > 2 || f[0].empty()) return *why = "malformed ignore line", false;
  if (f.size() == 2) {
    if (f[1].size() != 32) return *why = "malformed MD5 in ignore line", false;
    std::string md5(f[1]);
    for (char& c : md5) c = char(std::tolower(uint8_t(c)));
    ignored->insert(std::string(f[0]) + ":" + md5);
  } else {
    ignored->insert(std::string(f[0]));
  }
  return true;
}

}  // namespace zefo::knowledge
