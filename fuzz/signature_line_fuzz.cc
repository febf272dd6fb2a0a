// Arbitrary bytes as one line of each ClamAV text database kind (the first byte picks the
// kind), and the pattern that line's body would compile to run over the line itself.
#include <set>
#include <string>

#include "knowledge/body_pattern.h"
#include "knowledge/db_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zefo::knowledge;
  if (size < 1) return 0;
  const std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::set<std::string> ignored;
  std::string why;
  if (data[0] % 8 == 6) {
    ParseIgnoreLine(line, data[0] & 8, &ignored, &why);
    return 0;
  }
  if (data[0] % 8 == 7) {
    CompiledPattern p;
    PatternModifiers m;
    m.nocase = data[0] & 8, m.wide = data[0] & 16, m.fullword = data[0] & 32;
    if (CompilePattern(line, m, data[0] & 64, &p, &why)) {
      for (size_t i = 0; i <= line.size(); ++i) MatchProgramAt(p.program, line, i);
    }
    return 0;
  }
  IndexBuilder builder;
  std::map<std::string, uint64_t> counts, skipped;
  LineContext ctx;
  ctx.builder = &builder;
  ctx.suffix = ".UNOFFICIAL";
  ctx.ignored = &ignored;
  ctx.counts = &counts;
  ctx.skipped = &skipped;
  ParseDatabaseLine(static_cast<LineKind>(data[0] % 6), line, ctx, &why);
  return 0;
}
