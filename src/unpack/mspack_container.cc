/*
 * Runs libmspack's CHM, SZDD, KWAJ and cabinet decompressors over an ObjectSource and writes every
 * member into a MemberOut instead of the file system. Each "file name" handed to libmspack is
 * really the address of a local Target, and the mspack_system callbacks cast it back, either
 * reading from the Target's source or appending to its member output. ExtractMember wraps one
 * extract call in MemberOut's Admit, Begin and Finish steps and returns whether the scan goes on.
 * Open picks the format from the object's head, and ReadCabinetMembers serves cabinet members by
 * name.
 */
#include "unpack/mspack_container.h"

#include <mspack.h>

#include <cstdlib>
#include <cstring>

#include "unpack/archive_kind.h"

namespace zefo {
namespace {

// What a "file name" given to libmspack stands for: the object read, or the member written.
struct Target {
  const ObjectSource* in = nullptr;
  MemberOut* out = nullptr;
};

// One open "file" of libmspack.
struct OpenFile {
  const Target* target;
  int64_t position = 0;
};

struct mspack_file* OpenTarget(struct mspack_system*, const char* filename, int mode) {
  // Name builds this pointer from a Target's address. Each Target is a local that stays in scope
  // for every call made through it.
  const Target* t = reinterpret_cast<const Target*>(filename);
  if (!t) return nullptr;
  // A read open needs a source and any other mode needs an output, so libmspack can neither write
  // into the object nor read a member back.
  if (mode == MSPACK_SYS_OPEN_READ ? !t->in : !t->out) return nullptr;
  return reinterpret_cast<struct mspack_file*>(new OpenFile{t, 0});
}

void CloseTarget(struct mspack_file* file) { delete reinterpret_cast<OpenFile*>(file); }

int ReadTarget(struct mspack_file* file, void* buffer, int bytes) {
  OpenFile* f = reinterpret_cast<OpenFile*>(file);
  if (!f->target->in || bytes < 0) return -1;
  // The read starts at this open file's own position, so two files opened on one Target keep
  // separate offsets.
  const int64_t got = f->target->in->ReadAt(f->position, buffer, static_cast<size_t>(bytes));
  if (got < 0) return -1;
  f->position += got;
  return static_cast<int>(got);
}

int WriteTarget(struct mspack_file* file, void* buffer, int bytes) {
  OpenFile* f = reinterpret_cast<OpenFile*>(file);
  if (!f->target->out || bytes < 0) return -1;
  // A refused Append becomes a write error, which makes libmspack's extract fail. ExtractMember
  // then tells a cut member from a damaged one.
  if (!f->target->out->Append(buffer, static_cast<size_t>(bytes))) return -1;
  f->position += bytes;
  return bytes;
}

int SeekTarget(struct mspack_file* file, off_t offset, int mode) {
  OpenFile* f = reinterpret_cast<OpenFile*>(file);
  // An output file has no source, so its size is the count written so far. Seeks past the end are
  // refused: with size 100 and position 80, a SEEK_CUR of 30 gives 110, so the call returns -1 and
  // the position stays put.
  const int64_t size = f->target->in ? f->target->in->size() : f->position;
  int64_t to = offset;
  if (mode == MSPACK_SYS_SEEK_CUR) to += f->position;
  else if (mode == MSPACK_SYS_SEEK_END) to += size;
  if (to < 0 || to > size) return -1;
  f->position = to;
  return 0;
}

off_t TellTarget(struct mspack_file* file) { return static_cast<off_t>(reinterpret_cast<OpenFile*>(file)->position); }

void Quiet(struct mspack_file*, const char*, ...) {}
void* Alloc(struct mspack_system*, size_t bytes) { return std::malloc(bytes); }
void Free(void* p) { std::free(p); }
// libmspack passes the source before the destination. memmove also allows the two ranges to
// overlap.
void Copy(void* src, void* dest, size_t bytes) { std::memmove(dest, src, bytes); }

// The I/O of every decompressor: over Targets, never over named files.
struct mspack_system* System() {
  // One static table serves every decompressor, and its last slot is left null.
  static struct mspack_system system = {OpenTarget, CloseTarget, ReadTarget, WriteTarget, SeekTarget,
                                        TellTarget, Quiet,       Alloc,      Free,        Copy,
                                        nullptr};
  return &system;
}

const char* Name(const Target& t) { return reinterpret_cast<const char*>(&t); }

// One member extracted by `extract` into out; false when the file's scan ended.
template <typename Extract>
bool ExtractMember(MemberOut& out, const std::string& name, int64_t announced, Extract extract) {
  // A member that Admit refuses is skipped, and the scan goes on unless that refusal also ended
  // it.
  if (!out.Admit(name, announced)) return !out.Ended();
  out.Begin(name);
  Target to{nullptr, &out};
  if (extract(Name(to)) != MSPACK_ERR_OK) {
    // A member cut off at a limit is marked already; else it is damaged.
    if (out.cut()) return !out.Ended();
    out.Mark(name, SkipReason::kDamaged);
    // The member is marked damaged and finished as a part. FinishPart's result becomes the go-on
    // flag.
    return out.FinishPart();
  }
  return out.Finish();
}

void OpenChm(const ObjectSource& source, MemberOut& out) {
  struct mschm_decompressor* d = mspack_create_chm_decompressor(System());
  if (!d) return;
  Target from{&source, nullptr};
  struct mschmd_header* chm = d->open(d, Name(from));
  if (!chm) {
    // When libmspack cannot open the file as CHM, the container is reported incomplete and no
    // member is tried.
    out.context().Incomplete(out.container(), SkipReason::kDamaged);
  } else {
    for (struct mschmd_file* f = chm->files; f; f = f->next) {
      if (out.Ended()) break;
      if (!f->filename || f->length <= 0) continue;
      std::string name = f->filename;
      // The leading '/' is dropped, so "/index.html" becomes "index.html".
      if (!name.empty() && name[0] == '/') name.erase(0, 1);
      // A false result means the scan has ended, so the remaining files are left unread.
      if (!ExtractMember(out, name, f->length, [&](const char* to) { return d->extract(d, f, to); })) break;
    }
    d->close(d, chm);
  }
  mspack_destroy_chm_decompressor(d);
}

void OpenSzdd(const ObjectSource& source, const ScanObject& object, MemberOut& out) {
  struct msszdd_decompressor* d = mspack_create_szdd_decompressor(System());
  if (!d) return;
  Target from{&source, nullptr};
  struct msszddd_header* h = d->open(d, Name(from));
  if (!h) {
    out.context().Incomplete(object, SkipReason::kDamaged);
  } else {
    std::string name = DecompressedName(object.name, ArchiveKind::kSzdd);
    // "setup.ex_": the header keeps the letter the underscore stands for.
    if (!object.name.empty() && object.name.back() == '_' && h->missing_char) {
      name = object.name.substr(0, object.name.size() - 1) + h->missing_char;
    }
    ExtractMember(out, name, h->length, [&](const char* to) { return d->extract(d, h, to); });
    d->close(d, h);
  }
  mspack_destroy_szdd_decompressor(d);
}

// Whether a KWAJ header names a method the format has (none, XOR, LZSS, LZH, MSZIP) and data
// that starts inside the file: libmspack is not given headers that say otherwise.
bool KwajHeaderHolds(const ObjectSource& source) {
  uint8_t h[14];
  if (source.ReadAt(0, h, sizeof h) != static_cast<int64_t>(sizeof h)) return false;
  // Method and data offset are little-endian 16-bit values at bytes 8 and 10. In a 100-byte file,
  // method 3 with offset 32 passes, while method 5 or offset 10 fails.
  const unsigned method = h[8] | (h[9] << 8);
  const int64_t data_offset = h[10] | (h[11] << 8);
  return method <= 4 && data_offset >= 14 && data_offset <= source.size();
}

void OpenKwaj(const ObjectSource& source, const ScanObject& object, MemberOut& out) {
  if (!KwajHeaderHolds(source)) {
    out.context().Incomplete(object, SkipReason::kDamaged);
    return;
  }
  struct mskwaj_decompressor* d = mspack_create_kwaj_decompressor(System());
  if (!d) return;
  Target from{&source, nullptr};
  struct mskwajd_header* h = d->open(d, Name(from));
  if (!h) {
    out.context().Incomplete(object, SkipReason::kDamaged);
  } else {
    // The header's own file name is used when it is present and non-empty; otherwise the name is
    // derived from the object's.
    std::string name = h->filename && *h->filename ? h->filename : DecompressedName(object.name, ArchiveKind::kKwaj);
    // A length of zero or less is announced to Admit as -1.
    const int64_t length = h->length > 0 ? h->length : -1;
    ExtractMember(out, name, length, [&](const char* to) { return d->extract(d, h, to); });
    d->close(d, h);
  }
  mspack_destroy_kwaj_decompressor(d);
}

}  // namespace

bool MspackContainer::Recognise(std::string_view head, const ScanObject&) const {
  const ArchiveKind kind = ArchiveKindOf(head);
  return kind == ArchiveKind::kChm || kind == ArchiveKind::kSzdd || kind == ArchiveKind::kKwaj;
}

void MspackContainer::Open(const ScanObject& object, StageContext& context) const {
  // Recognise keeps no state, so the kind is worked out again here from the same head. Only the
  // three kinds Recognise accepts are dispatched.
  const ArchiveKind kind = ArchiveKindOf(object.bytes->Head(kArchiveHeadBytes));
  ObjectSource source(object, context);
  // An unreadable object is reported once, and no decompressor is created.
  if (!source.ok()) {
    context.Incomplete(object, SkipReason::kUnreadable);
    return;
  }
  MemberOut out(object, context);
  if (kind == ArchiveKind::kChm) OpenChm(source, out);
  else if (kind == ArchiveKind::kSzdd) OpenSzdd(source, object, out);
  else if (kind == ArchiveKind::kKwaj) OpenKwaj(source, object, out);
}

void ReadCabinetMembers(const ObjectSource& source, const std::vector<std::string>& names, MemberOut& out) {
  // names empty: every member.
  struct mscab_decompressor* d = mspack_create_cab_decompressor(System());
  if (!d) return;
  Target from{&source, nullptr};
  struct mscabd_cabinet* cab = d->open(d, Name(from));
  // An empty list is filled with every named file in the cabinet, so both cases share the lookup
  // loop below.
  std::vector<std::string> wanted = names;
  if (wanted.empty()) {
    // The whole cabinet is reported only when no names were asked for. With names, each one is
    // then marked unsupported because none can be found.
    if (!cab) out.context().Incomplete(out.container(), SkipReason::kDamaged);
    for (struct mscabd_file* f = cab ? cab->files : nullptr; f; f = f->next) {
      if (f->filename) wanted.push_back(f->filename);
    }
  }
  for (const std::string& name : wanted) {
    if (out.Ended()) break;
    struct mscabd_file* found = nullptr;
    // Lookup is by exact name, and the first file with that name is taken every time.
    for (struct mscabd_file* f = cab ? cab->files : nullptr; f && !found; f = f->next) {
      if (f->filename && name == f->filename) found = f;
    }
    if (!found) {
      out.Mark(name, SkipReason::kUnsupported);
      continue;
    }
    if (!ExtractMember(out, name, found->length, [&](const char* to) { return d->extract(d, found, to); })) break;
  }
  // The cabinet is closed only if it opened, but the decompressor is destroyed either way.
  if (cab) d->close(d, cab);
  mspack_destroy_cab_decompressor(d);
}

}  // namespace zefo
