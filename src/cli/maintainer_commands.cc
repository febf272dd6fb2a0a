// pe and lnk: what the PE reader and the shortcut reader see, for maintainers.
#include <iostream>

#include "cli/command_table.h"
#include "cli/cli_context.h"
#include "core/file_helpers.h"
#include "detection/bytes_text.h"
#include "detection/content_patterns.h"
#include "detection/entry_point_patterns.h"
#include "detection/icon_check.h"
#include "detection/pe_reader.h"
#include "detection/pipeline.h"
#include "detection/section_heuristics.h"
#include "detection/shell_link.h"

namespace zefo {
namespace {

// Names with their zero bytes shown as "\0".
std::string Visible(const std::string& s) {
  // PE section names are 8-byte fields padded with zero bytes, so ".text" shows as ".text\0\0\0".
  std::string r;
  for (char c : s) r += c == '\0' ? std::string("\\0") : std::string(1, c);
  return r;
}

}  // namespace

// All lines are gathered in one string and printed after the file is closed.
int RunPe(CliContext& ctx, const CommandArgs& args) {
  if (args.size() != 1) return CliContext::Fail(kExitUsage, UsageOf("pe"));
  std::string path;
  if (!ctx.RequireFile(args[0], &path)) return kExitUsage;
  FileAccess& fa = ctx.fa();
  const int32_t h = OpenFileForRead(fa, path);
  const PeProbe probe = ProbePeHeader(fa, h);
  std::string out = "size: " + std::to_string(FileLength(fa, h)) + "\n";
  out += "nt_offset: " + std::to_string(probe.nt_offset) + "\n";
  // pe32 is derived from nt_offset alone: 1 whenever an NT header offset was found.
  out += "pe32: " + std::string(probe.nt_offset ? "1" : "0") + "\n";
  if (probe.nt_offset) {
    out += "characteristics: " + Hex(probe.characteristics) + "\n";
    out += "executable_image: " + std::string(probe.is_executable_image ? "1" : "0") + "\n";
    // The view holds the section table and a sample of kEntryPointSampleBytes at the entry point,
    // which the pattern line below matches against.
    const PeView v = ReadPeView(fa, h, probe.nt_offset, kEntryPointSampleBytes);
    out += "sections: " + std::to_string(v.section_count) + "\n";
    out += "entry_point: " + Hex(v.entry_point) + "\n";
    out += "entry_point_text: " + v.entry_point_text + "\n";
    for (size_t i = 0; i < v.sections.size(); ++i) {
      const PeSection& s = v.sections[i];
      out += "section " + std::to_string(i + 1) + ": name=" + Visible(s.name) + " va=" + Hex(s.virtual_address) +
             " vsize=" + Hex(s.virtual_size) + " raw_offset=" + Hex(s.raw_offset) + " raw_size=" + Hex(s.raw_size) +
             " flags=" + Hex(s.characteristics) + "\n";
    }
    out += "entry_point_pattern: " + MatchEntryPointPatterns(v.entry_point_text) + "\n";
    // An empty section_rule line means the section header could not be read.
    out += "section_rule: " + (v.read ? CheckSectionHeader(v.facts) : std::string()) + "\n";
    out += "content_rule: " + ScanContentPatterns(fa, h) + "\n";
    std::string grade;
    // The grade needs a second section and a last one; with exactly two sections they are the same
    // section, and with fewer the line stays empty.
    if (v.sections.size() >= 2) {
      const PeSection& last = v.sections.back();
      grade = TanatosGrade(v.sections[1].name, last.name, last.raw_size, last.virtual_size);
    }
    out += "tanatos_grade: " + grade + "\n";
    out += "icon_fingerprint: " + IconFingerprint(fa, h) + "\n";
    // The full verdict runs only when the NT header lies at or past offset 64, the end of the DOS
    // header; otherwise the line is empty.
    out += "pe_verdict: " + (probe.nt_offset >= 64 ? CheckPeFile(fa, h, probe.nt_offset, kEntryPointSampleBytes)
                                                    : std::string()) + "\n";
  }
  CloseFile(fa, h);
  std::cout << out;
  return kExitOk;
}

// The shortcut file is read whole and parsed; every field is printed even when valid is 0.
int RunLnk(CliContext& ctx, const CommandArgs& args) {
  if (args.size() != 1) return CliContext::Fail(kExitUsage, UsageOf("lnk"));
  std::string path;
  if (!ctx.RequireFile(args[0], &path)) return kExitUsage;
  const ShellLink l = ParseShellLink(ReadFileText(ctx.fa(), path));
  std::cout << "valid: " << (l.valid ? 1 : 0) << "\nflags: " << Hex(l.flags) << "\ntarget: " << l.target_path
            << "\narguments: " << l.arguments << "\nworking_dir: " << l.working_dir
            << "\nrelative_path: " << l.relative_path << "\nname: " << l.name << "\nicon_location: " << l.icon_location
            << "\nid_list_path: " << l.id_list_path << "\nlocal_base_path: " << l.local_base_path
            << "\npath_suffix: " << l.path_suffix << "\nenvironment_target: " << l.environment_target << "\n";
  return kExitOk;
}

}  // namespace zefo
