/*
 * Classifies a buffer by its leading bytes and, for executables, finds where the entry point and
 * sections lie in the file. ExamineObject tries PE, ELF and Mach-O first, then OLE2, PDF, a list
 * of other known formats, mail, and finally text or HTML, stopping at the first that fits. For PE
 * it also collects the imported names. NormaliseText and TargetApplies then decide whether a
 * signature target reads the raw or the normalised buffer for a given type.
 */
#include "knowledge/object_facts.h"

#include <cstring>

#include "unpack/mail_message.h"

namespace zefo::knowledge {
namespace {

// Little-endian reads that give 0 when the bytes run past the buffer, so a cut header reads as
// zeros.
uint32_t U16(std::string_view b, size_t at) {
  return at + 2 <= b.size() ? uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) : 0;
}
uint32_t U32(std::string_view b, size_t at) {
  return at + 4 <= b.size() ? U16(b, at) | (U16(b, at + 2) << 16) : 0;
}
uint64_t U64(std::string_view b, size_t at) { return U32(b, at) | (uint64_t(U32(b, at + 4)) << 32); }

uint32_t U32Be(std::string_view b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
         uint8_t(b[at + 3]);
}

struct PeSection {
  uint32_t va, vsize, raw_size, raw_offset;
};

// The file offset of an RVA, or -1.
int64_t RvaToOffset(const std::vector<PeSection>& sections, uint32_t rva, uint64_t size) {
  for (const PeSection& s : sections) {
    const uint32_t span = std::max(s.vsize, s.raw_size);
    if (rva >= s.va && rva - s.va < span) {
      const uint64_t off = uint64_t(rva - s.va) + s.raw_offset;
      return off < size ? int64_t(off) : -1;
    }
  }
  return -1;
}

// Takes up to max bytes from at, cut at the first NUL; a negative or out-of-range start gives an
// empty string.
std::string CString(std::string_view b, int64_t at, size_t max) {
  if (at < 0 || uint64_t(at) >= b.size()) return {};
  std::string_view s = b.substr(size_t(at), max);
  return std::string(s.substr(0, s.find('\0')));
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

void Imports(std::string_view b, const std::vector<PeSection>& sections, uint32_t dir_rva, bool pe64,
             std::string* out) {
  int64_t desc = RvaToOffset(sections, dir_rva, b.size());
  // Walks 20-byte import descriptors, at most 4096, until an all-zero one. Each adds its
  // lower-cased DLL name, without its last extension, to one comma-separated entry per thunk:
  // kernel32.dll importing CreateFileA gives kernel32.createfilea, and ordinal 5 gives
  // kernel32.ord5.
  for (int d = 0; desc >= 0 && d < 4096; ++d, desc += 20) {
    if (uint64_t(desc) + 20 > b.size()) return;
    const uint32_t original = U32(b, size_t(desc)), name_rva = U32(b, size_t(desc) + 12),
                   first = U32(b, size_t(desc) + 16);
    if (!original && !name_rva && !first) return;
    std::string dll = Lower(CString(b, RvaToOffset(sections, name_rva, b.size()), 256));
    const size_t dot = dll.rfind('.');
    if (dot != std::string::npos) dll.resize(dot);
    int64_t thunk = RvaToOffset(sections, original ? original : first, b.size());
    for (int t = 0; thunk >= 0 && t < 65536; ++t) {
      const uint64_t v = pe64 ? U64(b, size_t(thunk)) : U32(b, size_t(thunk));
      if (!v) break;
      const bool ordinal = pe64 ? (v >> 63) != 0 : (v >> 31) != 0;
      if (!ordinal) {
        // The +2 skips the hint that comes before each imported name.
        const std::string fn = Lower(CString(b, RvaToOffset(sections, uint32_t(v & 0x7fffffff), b.size()) + 2, 512));
        if (!out->empty()) out->push_back(',');
        *out += dll + "." + fn;
      } else {
        if (!out->empty()) out->push_back(',');
        *out += dll + ".ord" + std::to_string(v & 0xffff);
      }
      thunk += pe64 ? 8 : 4;
    }
  }
}

bool ReadPe(std::string_view b, ObjectFacts* f) {
  if (b.size() < 64 || b[0] != 'M' || b[1] != 'Z') return false;
  const uint32_t pe = U32(b, 0x3c);
  // e_lfanew at 0x3c points to the PE signature; the COFF header after it holds the section count
  // and the optional-header size.
  if (uint64_t(pe) + 24 > b.size() || b.substr(pe, 4) != std::string_view("PE\0\0", 4)) return false;
  const uint32_t nsections = U16(b, pe + 6), opt_size = U16(b, pe + 20);
  const size_t opt = pe + 24;
  const uint32_t magic = U16(b, opt);
  const bool pe64 = magic == 0x20b;
  const uint32_t ep_rva = U32(b, opt + 16);
  const size_t table = opt + opt_size;
  std::vector<PeSection> sections;
  // Section headers follow the optional header, 40 bytes each, and are read up to 96 or the end of
  // the buffer.
  for (uint32_t i = 0; i < nsections && i < 96; ++i) {
    const size_t s = table + size_t(i) * 40;
    if (s + 40 > b.size()) break;
    sections.push_back({U32(b, s + 12), U32(b, s + 8), U32(b, s + 16), U32(b, s + 20)});
  }
  f->type = ObjectType::kPe;
  for (const PeSection& s : sections) f->layout.sections.push_back({s.raw_offset, s.raw_size});
  f->layout.entry = RvaToOffset(sections, ep_rva, b.size());
  // The data directories start 112 or 96 bytes into the optional header. The import directory is
  // their second entry and is read only when the first two entries lie within the declared
  // optional header.
  const size_t dirs = opt + (pe64 ? 112 : 96);
  if (dirs + 16 <= opt + opt_size) {
    const uint32_t import_rva = U32(b, dirs + 8);
    if (import_rva) Imports(b, sections, import_rva, pe64, &f->imports);
  }
  return true;
}

bool ReadElf(std::string_view b, ObjectFacts* f) {
  // The magic is split into two literals so that E is not read as one more hex digit of the \x7f
  // escape.
  if (b.size() < 52 || b.substr(0, 4) != "\x7f" "ELF") return false;
  f->type = ObjectType::kElf;
  const bool is64 = b[4] == 2;
  if (b[5] != 1) return true;  // big-endian: the type only
  const uint64_t entry = is64 ? U64(b, 24) : U32(b, 24);
  const uint64_t phoff = is64 ? U64(b, 32) : U32(b, 28);
  const uint32_t phentsize = U16(b, is64 ? 54 : 42), phnum = U16(b, is64 ? 56 : 44);
  for (uint32_t i = 0; i < phnum && i < 256 && phentsize; ++i) {
    const uint64_t p = phoff + uint64_t(i) * phentsize;
    if (p + (is64 ? 56 : 32) > b.size()) break;
    if (U32(b, p) != 1) continue;  // PT_LOAD
    const uint64_t off = is64 ? U64(b, p + 8) : U32(b, p + 4);
    const uint64_t vaddr = is64 ? U64(b, p + 16) : U32(b, p + 8);
    const uint64_t filesz = is64 ? U64(b, p + 32) : U32(b, p + 16);
    // The first loaded segment whose file bytes hold the entry address gives the offset; an entry
    // mapping past the buffer does not set it.
    if (entry >= vaddr && entry - vaddr < filesz) {
      const uint64_t at = entry - vaddr + off;
      if (at < b.size()) f->layout.entry = int64_t(at);
      break;
    }
  }
  return true;
}

bool ReadMachO(std::string_view b, ObjectFacts* f) {
  const uint32_t magic = U32(b, 0);
  // Little-endian thin magics get the full walk of load commands; byte-swapped ones and the fat
  // magic only set the type. A fat magic followed by 0 or by more than 30 is taken for a Java
  // class and refused.
  if (magic != 0xfeedface && magic != 0xfeedfacf && U32Be(b, 0) != 0xfeedface && U32Be(b, 0) != 0xfeedfacf &&
      U32Be(b, 0) != 0xcafebabe) {
    return false;
  }
  if (U32Be(b, 0) == 0xcafebabe && (U32Be(b, 4) == 0 || U32Be(b, 4) > 30)) return false;  // a Java class
  f->type = ObjectType::kMachO;
  if (magic != 0xfeedface && magic != 0xfeedfacf) return true;
  const bool is64 = magic == 0xfeedfacf;
  const uint32_t ncmds = U32(b, 16);
  size_t at = is64 ? 32 : 28;
  for (uint32_t i = 0; i < ncmds && i < 1024; ++i) {
    const uint32_t cmd = U32(b, at), size = U32(b, at + 4);
    // A command smaller than 8 bytes would stall the walk, and one past the buffer would read
    // outside it, so either one ends the walk.
    if (size < 8 || at + size > b.size()) break;
    if (cmd == 0x80000028) {  // LC_MAIN: entryoff is a file offset
      const uint64_t off = U64(b, at + 8);
      if (off < b.size()) f->layout.entry = int64_t(off);
    }
    at += size;
  }
  return true;
}

// sizeof - 1 leaves out the terminating NUL, so the comparison covers 8 bytes.
constexpr char kOle2Magic[] = "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1";
constexpr size_t kMailHead = 4096;  // the leading bytes a mail is told by

bool IsTextByte(uint8_t c) { return c == 0x09 || c == 0x0a || c == 0x0c || c == 0x0d || (c >= 0x20 && c < 0x7f); }

bool LooksLikeHtml(std::string_view b) {
  std::string head = Lower(std::string(b.substr(0, 4096)));
  for (const char* tag : {"<html", "<script", "<body", "<head", "<iframe", "<!doctype html", "<meta", "<title"}) {
    if (head.find(tag) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

ObjectFacts ExamineObject(std::string_view b) {
  ObjectFacts f;
  f.layout.size = b.size();
  if (ReadPe(b, &f) || ReadElf(b, &f) || ReadMachO(b, &f)) return f;
  if (b.substr(0, sizeof(kOle2Magic) - 1) == kOle2Magic) {
    f.type = ObjectType::kOle2;
    return f;
  }
  const std::string_view head = b.substr(0, 1024);
  if (head.find("%PDF-") != std::string_view::npos) {
    f.type = ObjectType::kPdf;
    return f;
  }
  static const char* kMagic[] = {"PK\x03\x04", "\x1f\x8b", "BZh", "7z\xbc\xaf", "Rar!", "\x89PNG", "GIF8",
                                 "\xff\xd8\xff", "MSCF", "ITSF", "{\\rtf"};
  for (const char* m : kMagic) {
    if (b.substr(0, std::strlen(m)) == m) {
      f.type = ObjectType::kOtherKnown;
      return f;
    }
  }
  if (LooksLikeMail(b.substr(0, kMailHead))) {
    f.type = ObjectType::kMail;
    return f;
  }
  // The buffer is text only when every byte is a tab, line feed, form feed, carriage return or
  // printable ASCII; otherwise, and for an empty buffer, no type is set here.
  if (!b.empty()) {
    bool text = true;
    for (size_t i = 0; i < b.size() && text; ++i) text = IsTextByte(uint8_t(b[i]));
    if (text) f.type = LooksLikeHtml(b) ? ObjectType::kHtml : ObjectType::kText;
  }
  return f;
}

// Folds each run of whitespace to one space and lower-cases the rest, so "A \t\nB" becomes "a b";
// runs at either end also stay as single spaces.
std::string NormaliseText(std::string_view b) {
  std::string out;
  out.reserve(b.size());
  bool space = false;
  for (char ch : b) {
    const uint8_t c = uint8_t(ch);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      if (!space) out.push_back(' ');
      space = true;
      continue;
    }
    space = false;
    out.push_back(char(std::tolower(c)));
  }
  return out;
}

// Target 0 applies to both views, and each other listed target ties one type to one view, with
// HTML and text on the normalised one. Any unlisted target, such as 5 or 8, never applies.
bool TargetApplies(uint8_t target, ObjectType type, bool normalised) {
  switch (target) {
    case 0: return true;
    case 1: return !normalised && type == ObjectType::kPe;
    case 2: return !normalised && type == ObjectType::kOle2;
    case 3: return normalised && type == ObjectType::kHtml;
    case 4: return !normalised && type == ObjectType::kMail;
    case 6: return !normalised && type == ObjectType::kElf;
    case 7: return normalised && type == ObjectType::kText;
    case 9: return !normalised && type == ObjectType::kMachO;
    case 10: return !normalised && type == ObjectType::kPdf;
    case 14: return !normalised && type == ObjectType::kBinaryData;
  }
  return false;
}

}  // namespace zefo::knowledge
