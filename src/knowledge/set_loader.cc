/*
 * Loads a set of signature database files and folders into the IndexBuilder, keeping a report per
 * file. Gather lists the files, one folder level deep and sorted. Run then reads each file once
 * and makes two passes over the bytes it kept. The first pass applies every ignore list, whether a
 * standalone file or a member of a container, into the shared ignored_ set. The second pass hands
 * signature lines to the line parser with that set, so a list takes effect whatever its place in
 * the load order. EncodeReport and DecodeReport turn the report into tagged, tab-separated lines
 * and back.
 */
#include "knowledge/set_loader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "knowledge/database_container.h"
#include "knowledge/db_lines.h"

namespace zefo::knowledge {
namespace {

// How a file is treated: parsed line by line, applied as an ignore list (two formats), opened as a
// container, counted as skipped (yara, not run), accepted only inside a container (info), or
// passed over (unknown).
enum class FileKind { kLines, kIgnore, kIgnoreLegacy, kContainer, kYara, kNotRun, kInfo, kUnknown };

// The file treatment, the line kind handed to ParseDatabaseLine, and whether the file holds PUA
// variants, which are loaded only when LoadOptions::pua is set.
struct Kind {
  FileKind file;
  LineKind line = LineKind::kBody;
  bool pua = false;
  bool empty_fatal = true;
};

// Looks up a lower-cased extension without its dot, for example "ndu" giving lines of body
// signatures marked PUA; an extension in neither table is kUnknown.
Kind KindOf(const std::string& ext) {
  static const std::map<std::string, Kind> kinds = {
      {"hdb", {FileKind::kLines, LineKind::kFileHash}},     {"hsb", {FileKind::kLines, LineKind::kFileHash}},
      {"hdu", {FileKind::kLines, LineKind::kFileHash, true}}, {"hsu", {FileKind::kLines, LineKind::kFileHash, true}},
      {"mdb", {FileKind::kLines, LineKind::kSectionHash}},  {"msb", {FileKind::kLines, LineKind::kSectionHash}},
      {"mdu", {FileKind::kLines, LineKind::kSectionHash, true}},
      {"msu", {FileKind::kLines, LineKind::kSectionHash, true}},
      {"imp", {FileKind::kLines, LineKind::kImportHash}},   {"fp", {FileKind::kLines, LineKind::kAllow}},
      {"sfp", {FileKind::kLines, LineKind::kAllow}},        {"ndb", {FileKind::kLines, LineKind::kBody}},
      {"ndu", {FileKind::kLines, LineKind::kBody, true}},   {"ldb", {FileKind::kLines, LineKind::kLogical}},
      {"ldu", {FileKind::kLines, LineKind::kLogical, true}}, {"ign", {FileKind::kIgnoreLegacy}},
      {"ign2", {FileKind::kIgnore}},                          {"cvd", {FileKind::kContainer}},
      {"cld", {FileKind::kContainer}},                        {"cud", {FileKind::kContainer}},
      {"yar", {FileKind::kYara}},                             {"yara", {FileKind::kYara}},
      {"info", {FileKind::kInfo}},
  };
  // Known extensions that are not loaded; Text counts their lines into the skipped report.
  static const std::set<std::string> not_run = {"cbc", "pdb", "wdb", "gdb", "crb", "cat", "cdb", "ftm", "cfg",
                                                "idb", "pwdb", "db", "zmd", "rmd", "sdb"};
  const auto it = kinds.find(ext);
  if (it != kinds.end()) return it->second;
  if (not_run.count(ext)) return {FileKind::kNotRun};
  return {FileKind::kUnknown};
}

// The text after the last dot of the last path component, lower-cased. For example "db/main.CVD"
// gives "cvd", while "a.b/file" gives "" because the dot lies in a folder name.
std::string Extension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(uint8_t(c)));
  return ext;
}

// Opens at the end to learn the size from tellg, then reads it all; false if opening fails, the
// size is unknown or fewer bytes arrive.
bool ReadWhole(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  out->resize(size_t(size));
  in.seekg(0);
  in.read(out->data(), size);
  return in.gcount() == size;
}

// Calls fn(line, number) for every line; CR before LF is dropped.
template <typename Fn>
bool ForLines(std::string_view text, Fn fn) {
  // Lines are numbered from 1; a last line without LF is still visited, a trailing LF adds no
  // empty line, and empty text calls fn never and returns true.
  int number = 0;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    if (!fn(line, number)) return false;
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return true;
}

// State for one LoadSet call; ignored_ gathers the names of every ignore list in the set before
// any signature line is parsed.
class Loader {
 public:
  Loader(const LoadOptions& options, IndexBuilder* builder, SetReport* report, LoadError* error)
      : options_(options), builder_(builder), report_(report), error_(error) {}

  // Returns false so callers can write `return Fail(...)`, which also stops ForLines and, through
  // the callers, the whole load.
  bool Fail(const std::string& file, int line, const std::string& message) {
    *error_ = {file, line, message};
    return false;
  }

  // The ignore lists of one file (before anything else is loaded).
  bool Ignore(const std::string& label, std::string_view text, bool legacy) {
    return ForLines(text, [&](std::string_view line, int n) {
      // Comment lines are skipped before the blank check, so "#" alone is allowed but a line of
      // only spaces and tabs stops the load.
      if (!line.empty() && line[0] == '#') return true;
      if (line.empty() || line.find_first_not_of(" \t") == std::string_view::npos) {
        return Fail(label, n, "empty line");
      }
      std::string why;
      // The parsed entry goes into ignored_; legacy chooses the older .ign line format.
      if (!ParseIgnoreLine(line, legacy, &ignored_, &why)) return Fail(label, n, why);
      return true;
    });
  }

  // Handles one plain database file or one container member; label names it in errors, and
  // official picks the name suffix that is handed to the line parser.
  bool Text(const std::string& label, const std::string& ext, std::string_view text, bool official,
            DatabaseReport* rep) {
    const Kind k = KindOf(ext);
    if (k.file == FileKind::kNotRun) {
      uint64_t n = 0;
      // Counts lines that are neither empty nor comments, for the "not run" entry.
      ForLines(text, [&](std::string_view line, int) {
        n += !line.empty() && line[0] != '#';
        return true;
      });
      // A .cbc file counts as one, whatever its number of lines.
      if (ext == "cbc") n = 1;
      rep->skipped[ext + " (not run)"] += n;
      return true;
    }
    if (k.file == FileKind::kYara) {
      rep->skipped["yara rules (the yara stage)"] += 1;
      return true;
    }
    // Ignore lists were applied in Run's first pass and are not read again here.
    if (k.file == FileKind::kIgnore || k.file == FileKind::kIgnoreLegacy) return true;  // applied first
    if (k.file != FileKind::kLines) return true;
    // The PUA check comes before the empty check, so an empty PUA file does not stop a load that
    // did not ask for PUA.
    if (k.pua && !options_.pua) {
      rep->skipped["PUA (not asked for)"] += 1;
      return true;
    }
    // Only zero bytes counts as empty here; a file holding only comment lines loads with no
    // signatures.
    if (text.empty()) return Fail(label, 0, "Empty database file");
    LineContext ctx;
    ctx.builder = builder_;
    // Lines from unofficial sources are parsed with ".UNOFFICIAL" as their suffix.
    ctx.suffix = official ? std::string_view() : std::string_view(".UNOFFICIAL");
    ctx.ignored = &ignored_;
    ctx.counts = &rep->counts;
    ctx.skipped = &rep->skipped;
    return ForLines(text, [&](std::string_view line, int n) {
      if (!line.empty() && line[0] == '#') return true;
      if (line.empty() || line.find_first_not_of(" \t") == std::string_view::npos) {
        return Fail(label, n, "empty line");
      }
      std::string why;
      if (!ParseDatabaseLine(k.line, line, ctx, &why)) return Fail(label, n, "Malformed database: " + why);
      return true;
    });
  }

  // Reads a container and copies its header into rep, then handles only the ignore-list members
  // (ignores_only, first pass) or only the others (second pass); members with unknown extensions
  // reach Text and are left alone.
  bool Container(const std::string& path, const std::string& ext, std::string_view bytes, DatabaseReport* rep,
                 bool ignores_only) {
    ContainerHeader h;
    std::vector<ContainerMember> members;
    std::string why;
    if (!ReadContainer(bytes, ext != "cud", &h, &members, &why)) return Fail(path, 0, why);
    rep->version = h.version, rep->build_time = h.build_time, rep->builder = h.builder;
    // A header field that is not a number gives 0 here, replacing the file time set in Run.
    rep->build_seconds = std::atoll(h.build_seconds.c_str());
    rep->official = ext != "cud";
    for (const ContainerMember& m : members) {
      const std::string mext = Extension(m.name);
      const Kind k = KindOf(mext);
      const bool ignore = k.file == FileKind::kIgnore || k.file == FileKind::kIgnoreLegacy;
      // Keeps only the members of the pass being run.
      if (ignores_only != ignore) continue;
      if (ignore) {
        // Errors name the member as "container:member".
        if (!Ignore(path + ":" + m.name, m.bytes, k.file == FileKind::kIgnoreLegacy)) return false;
      } else if (!Text(path + ":" + m.name, mext, m.bytes, rep->official, rep)) {
        return false;
      }
    }
    return true;
  }

  // Files of the sources, in load order, with whether each was named directly.
  bool Gather(const std::vector<std::string>& sources, std::vector<std::pair<std::string, bool>>* files) {
    for (const std::string& source : sources) {
      struct stat st;
      if (stat(source.c_str(), &st) != 0) return Fail(source, 0, "no such file or folder");
      report_->sources.push_back(source);
      if (!S_ISDIR(st.st_mode)) {
        files->emplace_back(source, true);
        continue;
      }
      DIR* d = opendir(source.c_str());
      if (!d) return Fail(source, 0, "cannot read the folder");
      std::vector<std::string> names;
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // Avoids a double slash when the folder was given with a trailing one.
        const std::string full = source + (source.back() == '/' ? "" : "/") + name;
        struct stat fs;
        if (stat(full.c_str(), &fs) == 0 && S_ISREG(fs.st_mode)) names.push_back(full);
      }
      closedir(d);
      std::sort(names.begin(), names.end());
      for (const std::string& n : names) files->emplace_back(n, false);
    }
    return true;
  }

  bool Run(const std::vector<std::string>& sources) {
    std::vector<std::pair<std::string, bool>> files;
    if (!Gather(sources, &files)) return false;
    // Indexed like files, so each file is read once and its bytes serve both passes.
    std::vector<std::string> bytes(files.size());
    // Ignore lists first, wherever they are.
    for (size_t i = 0; i < files.size(); ++i) {
      const std::string ext = Extension(files[i].first);
      const Kind k = KindOf(ext);
      // Unknown files and folder .info files are never read; a directly named .info is read here
      // and refused in the second pass.
      if (k.file == FileKind::kUnknown || (k.file == FileKind::kInfo && !files[i].second)) continue;
      if (!ReadWhole(files[i].first, &bytes[i])) return Fail(files[i].first, 0, "cannot be read");
      if (k.file == FileKind::kIgnore || k.file == FileKind::kIgnoreLegacy) {
        if (!Ignore(files[i].first, bytes[i], k.file == FileKind::kIgnoreLegacy)) return false;
      } else if (k.file == FileKind::kContainer) {
        // The container is parsed now for its ignore lists only; this header copy is dropped and
        // rep is filled on the second parse.
        DatabaseReport scratch;
        if (!Container(files[i].first, ext, bytes[i], &scratch, true)) return false;
      }
    }
    for (size_t i = 0; i < files.size(); ++i) {
      const std::string& path = files[i].first;
      const std::string ext = Extension(path);
      const Kind k = KindOf(ext);
      if (k.file == FileKind::kUnknown) {
        // Only a file named directly earns a warning; unknown files found in folders pass
        // silently.
        if (files[i].second) report_->warnings.push_back(path + ": unknown extension - skipping");
        continue;
      }
      if (k.file == FileKind::kInfo) {
        if (files[i].second) return Fail(path, 0, ".info files can only be loaded from within database containers");
        continue;
      }
      DatabaseReport rep;
      rep.path = path;
      rep.kind = ext;
      struct stat st;
      // The file's modification time is the default; a container's header replaces it.
      if (stat(path.c_str(), &st) == 0) rep.build_seconds = st.st_mtime;
      if (k.file == FileKind::kContainer) {
        if (!Container(path, ext, bytes[i], &rep, false)) return false;
      } else if (k.file == FileKind::kIgnore || k.file == FileKind::kIgnoreLegacy) {
        // Reports the size of the whole ignored_ set, gathered from every list in the first pass,
        // not this file's lines alone.
        rep.counts["ignore"] = ignored_.size();
      } else if (!Text(path, ext, bytes[i], false, &rep)) {
        return false;
      }
      // Frees the bytes of a file once it is handled.
      std::string().swap(bytes[i]);
      report_->databases.push_back(std::move(rep));
    }
    return true;
  }

 private:
  const LoadOptions& options_;
  IndexBuilder* builder_;
  SetReport* report_;
  LoadError* error_;
  std::set<std::string> ignored_;
};

// Tabs and line breaks become spaces so that no value can split the fields or lines of the encoded
// report.
std::string Clean(std::string s) {
  for (char& c : s) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return s;
}

}  // namespace

// One Loader per call; report may be partly filled when this returns false.
bool LoadSet(const std::vector<std::string>& sources, const LoadOptions& options, IndexBuilder* builder,
             SetReport* report, LoadError* error) {
  Loader loader(options, builder, report, error);
  return loader.Run(sources);
}

// Writes R lines for sources, W lines for warnings, then for each database a D line of seven
// fields followed by its C (counts) and K (skipped) lines.
std::string EncodeReport(const SetReport& r) {
  std::string out;
  for (const std::string& s : r.sources) out += "R\t" + Clean(s) + "\n";
  for (const std::string& w : r.warnings) out += "W\t" + Clean(w) + "\n";
  for (const DatabaseReport& d : r.databases) {
    out += "D\t" + Clean(d.path) + "\t" + d.kind + "\t" + Clean(d.version) + "\t" + Clean(d.build_time) + "\t" +
           std::to_string(d.build_seconds) + "\t" + Clean(d.builder) + "\t" + (d.official ? "1" : "0") + "\n";
    for (const auto& [k, n] : d.counts) out += "C\t" + Clean(k) + "\t" + std::to_string(n) + "\n";
    for (const auto& [k, n] : d.skipped) out += "K\t" + Clean(k) + "\t" + std::to_string(n) + "\n";
  }
  return out;
}

// Splits each line on tabs; lines with an unknown tag or too few fields are dropped, and C and K
// lines attach to the latest D, so any before the first D are lost.
SetReport DecodeReport(std::string_view text) {
  SetReport r;
  ForLines(text, [&](std::string_view line, int) {
    std::vector<std::string> f;
    size_t start = 0;
    while (true) {
      const size_t tab = line.find('\t', start);
      f.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    if (f[0] == "R" && f.size() >= 2) r.sources.push_back(f[1]);
    else if (f[0] == "W" && f.size() >= 2) r.warnings.push_back(f[1]);
    else if (f[0] == "D" && f.size() >= 8) {
      DatabaseReport d;
      d.path = f[1], d.kind = f[2], d.version = f[3], d.build_time = f[4];
      // Text that is not a number gives 0, as in the strtoull below.
      d.build_seconds = std::atoll(f[5].c_str());
      d.builder = f[6], d.official = f[7] == "1";
      r.databases.push_back(d);
    } else if ((f[0] == "C" || f[0] == "K") && f.size() >= 3 && !r.databases.empty()) {
      (f[0] == "C" ? r.databases.back().counts : r.databases.back().skipped)[f[1]] = std::strtoull(f[2].c_str(), nullptr, 10);
    }
    return true;
  });
  return r;
}

}  // namespace zefo::knowledge
