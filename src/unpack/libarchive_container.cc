/*
 * Unpacks archives and compressed streams through libarchive and hands each regular member's bytes
 * to a MemberOut. Open reads the object through libarchive's memory reader, or through the Reader
 * callbacks when the bytes are in a file. It then walks the headers in order, reading each
 * admitted member's data with ReadData. Members libarchive cannot unpack are collected by name and
 * passed at the end to the Deflate64 decoder (ZIP) or the cabinet reader (CAB). Encryption goes
 * through Encrypted, which either raises the alert or marks the member or container as skipped.
 */
#include "unpack/libarchive_container.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstring>
#include <memory>
#include <vector>

#include "archive/inflate.h"
#include "unpack/archive_kind.h"
#include "unpack/member_out.h"
#include "unpack/mspack_container.h"
#include "unpack/object_source.h"
#include "unpack/seven_zip_headers.h"
#include "unpack/zip_directory.h"

namespace zefo {
namespace {

// Size of each buffer, both the one the Reader callbacks fill and the one ReadData copies member
// data through.
constexpr size_t kPieceBytes = 64 * 1024;
// How many more times a header read is repeated while libarchive answers ARCHIVE_RETRY.
constexpr int kMaxRetries = 4;
// ZIP compression method number 9 is Deflate64.
constexpr uint16_t kZipDeflate64 = 9;

// libarchive's reader over an object's bytes: the memory of an inner object, the open file
// of a top-level one through read, skip and seek callbacks.
struct Reader {
  // Not owned; it must outlive the libarchive handle that calls back into this Reader.
  const ObjectSource* source;
  // Offset of the next byte ReadPiece reads; SkipBytes and SeekTo move it too.
  int64_t position = 0;
  // libarchive reads from this buffer after ReadPiece returns, so it is reused only on the next
  // call.
  std::vector<char> piece;
};

// Fills piece from position and returns the count read. A count of 0 at the end of the source
// tells libarchive the data is over, and a read error becomes ARCHIVE_FATAL.
la_ssize_t ReadPiece(struct archive*, void* data, const void** out) {
  Reader* r = static_cast<Reader*>(data);
  const int64_t got = r->source->ReadAt(r->position, r->piece.data(), r->piece.size());
  if (got < 0) return ARCHIVE_FATAL;
  r->position += got;
  *out = r->piece.data();
  return static_cast<la_ssize_t>(got);
}

// Clamps the skip to what is left, so position never passes the end. With 40 bytes left, a request
// for 100 moves 40 and returns 40, which tells libarchive how far it really went.
la_int64_t SkipBytes(struct archive*, void* data, la_int64_t n) {
  Reader* r = static_cast<Reader*>(data);
  const int64_t left = r->source->size() - r->position;
  const int64_t step = n < left ? n : left;
  r->position += step;
  return step;
}

// SEEK_SET uses offset as it is, SEEK_CUR adds the current position and SEEK_END adds the size.
// Only a negative target is refused.
la_int64_t SeekTo(struct archive*, void* data, la_int64_t offset, int whence) {
  Reader* r = static_cast<Reader*>(data);
  int64_t to = offset;
  if (whence == SEEK_CUR) to += r->position;
  else if (whence == SEEK_END) to += r->source->size();
  if (to < 0) return ARCHIVE_FATAL;
  r->position = to;
  return to;
}

// Lets every early return in Open free the libarchive handle.
struct ArchiveDeleter {
  void operator()(struct archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveDeleter>;

bool Mentions(const char* text, const char* word) { return text && std::strstr(text, word) != nullptr; }

// fatal: the archive failed for good; its format's state may then be gone, and only the
// error text is asked.
bool SaysEncrypted(struct archive* a, bool fatal) {
  // Matching the word fragments catches both the capitalised and lower-case spellings in
  // libarchive's error text.
  const char* e = archive_error_string(a);
  if (Mentions(e, "ncrypt") || Mentions(e, "assphrase")) return true;
  // The entry scan is asked only when the archive is still usable.
  return !fatal && archive_read_has_encrypted_entries(a) > 0;
}

bool SaysUnsupported(struct archive* a) {
  // The same fragment match as for encryption, so "Unsupported" and "unsupported" both count.
  const char* e = archive_error_string(a);
  return Mentions(e, "nsupported") || Mentions(e, "not supported");
}

const char* FormatName(struct archive* a, ArchiveKind kind) {
  // The format libarchive detected wins. The kind read from the head bytes is the fallback when
  // libarchive reports no ZIP, 7z or RAR format.
  switch (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP: return "Zip";
    case ARCHIVE_FORMAT_7ZIP: return "7Zip";
    case ARCHIVE_FORMAT_RAR: case ARCHIVE_FORMAT_RAR_V5: return "RAR";
    default: break;
  }
  switch (kind) {
    case ArchiveKind::kZip: return "Zip";
    case ArchiveKind::k7z: return "7Zip";
    case ArchiveKind::kRar: case ArchiveKind::kRar5: return "RAR";
    default: return ArchiveKindName(kind);
  }
}

// Marks an encrypted object, or names it with the alert for encrypted archives. False when
// the file's scan ends.
bool Encrypted(MemberOut& out, const std::string& member, const char* format) {
  StageContext& context = out.context();
  // With the alert on, Found's own result decides whether the scan goes on.
  if (context.stage_options().alert_encrypted) return context.Found(out.container(), EncryptedAlertName(format));
  // An empty member name means the whole container is reported incomplete rather than one member
  // marked.
  if (member.empty()) context.Incomplete(out.container(), SkipReason::kEncrypted);
  else out.Mark(member, SkipReason::kEncrypted);
  return !context.Ended();
}

// Reads the current entry's data into the member; the reason it stopped short, if it did.
enum class DataEnd { kWhole, kCut, kEncrypted, kUnsupported, kDamaged, kFatal, kEnded };

// Reads until libarchive returns 0. Warnings and retries are read again. An error is classed as
// encrypted first, then unsupported, then fatal or damaged by its code. A refused Append cuts the
// member, and an ended scan stops it.
DataEnd ReadData(struct archive* a, MemberOut& out, std::vector<char>& piece) {
  for (;;) {
    const la_ssize_t n = archive_read_data(a, piece.data(), piece.size());
    if (n == 0) return DataEnd::kWhole;
    if (n < 0) {
      if (n == ARCHIVE_RETRY || n == ARCHIVE_WARN) continue;
      if (SaysEncrypted(a, n == ARCHIVE_FATAL)) return DataEnd::kEncrypted;
      if (SaysUnsupported(a)) return DataEnd::kUnsupported;
      return n == ARCHIVE_FATAL ? DataEnd::kFatal : DataEnd::kDamaged;
    }
    if (!out.Append(piece.data(), static_cast<size_t>(n))) return DataEnd::kCut;
    if (out.Ended()) return DataEnd::kEnded;
  }
}

// The symbol tables at the head of an ar archive ("/", "//", "/SYM64/") hold no file.
bool IsArSymbolTable(struct archive* a, struct archive_entry* entry) {
  // Only ar archives carry these tables; any other format's entries pass.
  if ((archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_AR) return false;
  const char* name = archive_entry_pathname(entry);
  // A missing or empty name is skipped as well.
  return !name || !*name || std::strcmp(name, "/") == 0 || std::strcmp(name, "//") == 0 ||
         std::strcmp(name, "/SYM64/") == 0;
}

// A member's name as the archive gives it, or a number when it gives none.
std::string EntryName(struct archive_entry* entry, int index) {
  // The UTF-8 name is preferred over the raw one. Every leading "./" is stripped, so "././a"
  // becomes "a". A name left empty becomes its index in parentheses, such as "(3)".
  const char* utf8 = archive_entry_pathname_utf8(entry);
  const char* raw = utf8 ? utf8 : archive_entry_pathname(entry);
  std::string name = raw ? raw : "";
  while (name.rfind("./", 0) == 0) name.erase(0, 2);
  return name.empty() ? "(" + std::to_string(index) + ")" : name;
}

// The ZIP members that libarchive does not unpack and the Deflate64 decoder does.
void ReadDeflate64Members(const ObjectSource& source, const std::vector<std::string>& names, MemberOut& out) {
  // The central directory is parsed from the whole ZIP in memory. A file-backed source is read
  // whole only when it fits max_file_size, and a limit of 0 or less means no cap. Otherwise every
  // named member is marked and nothing is decoded.
  std::string held;
  std::string_view zip = source.memory();
  if (!source.in_memory()) {
    const int64_t limit = out.context().stage_options().limits.max_file_size;
    if (limit > 0 && source.size() > limit) {
      for (const std::string& n : names) out.Mark(n, SkipReason::kUnsupported);
      return;
    }
    held.resize(static_cast<size_t>(source.size()));
    if (source.ReadAt(0, held.data(), held.size()) != source.size()) {
      for (const std::string& n : names) out.Mark(n, SkipReason::kUnreadable);
      return;
    }
    zip = held;
  }
  std::vector<ZipDirectoryEntry> entries;
  const bool listed = ReadZipDirectory(zip, &entries);
  for (const std::string& name : names) {
    const ZipDirectoryEntry* found = nullptr;
    for (const ZipDirectoryEntry& e : entries) {
      // EntryName stripped "./", so a directory name with that prefix still matches. When several
      // entries match, the last one is used.
      if (e.name == name || (name.size() > 2 && e.name == "./" + name)) found = &e;
    }
    // Bit 0 of the ZIP flags marks an encrypted entry. Such entries, other methods and unlisted
    // names are all marked unsupported.
    if (!listed || !found || found->method != kZipDeflate64 || (found->flags & 1)) {
      out.Mark(name, SkipReason::kUnsupported);
      continue;
    }
    std::string_view data;
    // Admission is judged on the declared uncompressed size, before any decoding.
    if (!out.Admit(name, static_cast<int64_t>(found->uncompressed_size))) continue;
    // Inflate takes an int32 index, so a declared size above INT32_MAX is treated as damage.
    if (found->uncompressed_size > INT32_MAX || !ZipMemberData(zip, *found, &data)) {
      out.Mark(name, SkipReason::kDamaged);
      continue;
    }
    Bytes buffer(data.begin(), data.end());
    // The last index is the size minus one, e.g. 999 for a 1000-byte member.
    const int32_t last = static_cast<int32_t>(found->uncompressed_size) - 1;
    // The result must both succeed and come out exactly as large as the directory says.
    if (Inflate(buffer, last, true, nullptr).failed() || buffer.size() != found->uncompressed_size) {
      out.Mark(name, SkipReason::kDamaged);
      continue;
    }
    // A false from Whole ends the whole pass, leaving the remaining names untouched.
    if (!out.Whole(name, std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()))) return;
  }
}

}  // namespace

std::string EncryptedAlertName(const char* format) { return std::string("Heuristics.Encrypted.") + format; }

// Declines these kinds and takes every other kind ArchiveKindOf finds in the head.
bool LibarchiveContainer::Recognise(std::string_view head, const ScanObject&) const {
  switch (ArchiveKindOf(head)) {
    case ArchiveKind::kNone: case ArchiveKind::kSzdd: case ArchiveKind::kKwaj: case ArchiveKind::kChm:
    case ArchiveKind::kSquashfs: case ArchiveKind::kAppImage:
      return false;
    default:
      return true;
  }
}

void LibarchiveContainer::Open(const ScanObject& object, StageContext& context) const {
  const ArchiveKind kind = ArchiveKindOf(object.bytes->Head(kArchiveHeadBytes));
  // Compressor kinds are read with the raw format, so the decompressed stream comes back as one
  // entry.
  const bool stream = IsCompressorKind(kind);
  ObjectSource source(object, context);
  if (!source.ok()) {
    context.Incomplete(object, SkipReason::kUnreadable);
    return;
  }
  // A 7z whose headers fail this check is reported damaged before libarchive sees it.
  if (kind == ArchiveKind::k7z && !SevenZipHeadersHold(source)) {
    context.Incomplete(object, SkipReason::kDamaged);
    return;
  }
  ArchivePtr a(archive_read_new());
  // If no handle can be made, the object is left with nothing reported.
  if (!a) return;
  archive_read_support_filter_all(a.get());
  if (stream) {
    archive_read_support_format_raw(a.get());
  } else {
    archive_read_support_format_all(a.get());
  }
  Reader reader{&source, 0, std::vector<char>(kPieceBytes)};
  int opened;
  // The Reader callbacks are used only for a file-backed source.
  if (source.in_memory()) {
    opened = archive_read_open_memory(a.get(), source.memory().data(), source.memory().size());
  } else {
    archive_read_set_callback_data(a.get(), &reader);
    archive_read_set_read_callback(a.get(), ReadPiece);
    archive_read_set_skip_callback(a.get(), SkipBytes);
    archive_read_set_seek_callback(a.get(), SeekTo);
    opened = archive_read_open1(a.get());
  }
  MemberOut out(object, context);
  // A cabinet libarchive cannot open goes to the cabinet reader with an empty name list.
  if (opened != ARCHIVE_OK && kind == ArchiveKind::kCab) {
    ReadCabinetMembers(source, {}, out);
    return;
  }
  if (opened != ARCHIVE_OK) {
    // At open, an encrypted verdict reports the container as a whole (empty member name).
    if (SaysEncrypted(a.get(), true)) Encrypted(out, std::string(), FormatName(a.get(), kind));
    else context.Incomplete(object, SaysUnsupported(a.get()) ? SkipReason::kUnsupported : SkipReason::kDamaged);
    return;
  }
  std::vector<char> piece(kPieceBytes);
  std::vector<std::string> deflate64;  // ZIP members for the Deflate64 decoder
  std::vector<std::string> cabinet;    // cabinet members for libmspack
  // What libarchive could not unpack goes to the readers that can.
  const auto others = [&] {
    if (!deflate64.empty()) ReadDeflate64Members(source, deflate64, out);
    if (!cabinet.empty()) ReadCabinetMembers(source, cabinet, out);
  };
  // Once a member has been reported encrypted, a later header error that also says encrypted adds
  // no container-wide report.
  bool said_encrypted = false;
  // Index counts every header, skipped ones included, and supplies the fallback names.
  for (int index = 1;; ++index) {
    if (context.Ended()) return;
    struct archive_entry* entry = nullptr;
    int r = archive_read_next_header(a.get(), &entry);
    // Each ARCHIVE_RETRY asks again, up to kMaxRetries more tries; then the result is judged like
    // any other.
    for (int retry = 0; r == ARCHIVE_RETRY && retry < kMaxRetries; ++retry) r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // ARCHIVE_WARN still yields a usable header. Any other error ends the walk with either an
    // encryption report or an incomplete container.
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      if (SaysEncrypted(a.get(), r == ARCHIVE_FATAL)) {
        if (!said_encrypted) Encrypted(out, std::string(), FormatName(a.get(), kind));
      } else {
        context.Incomplete(object, SaysUnsupported(a.get()) ? SkipReason::kUnsupported : SkipReason::kDamaged);
      }
      return;
    }
    // Regular files; an ar member's mode may carry no type at all.
    const unsigned type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != 0) continue;
    if (IsArSymbolTable(a.get(), entry)) continue;
    std::string name;
    // A stream has one member, named by the gzip header's stored name when there is one, otherwise
    // from the object's own name.
    if (stream) {
      const std::string stored = kind == ArchiveKind::kGzip ? GzipStoredName(object.bytes->Head(kArchiveHeadBytes)) : "";
      name = stored.empty() ? DecompressedName(object.name, kind) : stored;
    } else {
      name = EntryName(entry, index);
    }
    // An encrypted entry's data is never read.
    if (archive_entry_is_encrypted(entry)) {
      said_encrypted = true;
      if (!Encrypted(out, name, FormatName(a.get(), kind))) return;
      continue;
    }
    // Admission is checked only when the header states a size; other entries are limited as Append
    // takes their bytes.
    if (archive_entry_size_is_set(entry) && !out.Admit(name, archive_entry_size(entry))) continue;
    out.Begin(name);
    const DataEnd end = ReadData(a.get(), out, piece);
    switch (end) {
      case DataEnd::kWhole:
        if (!out.Finish()) return;
        break;
      // Drop discards the bytes gathered for a member cut short.
      case DataEnd::kCut:
        out.Drop();
        break;
      case DataEnd::kEnded:
        // The scan has ended, so no other reader runs.
        return;
      case DataEnd::kEncrypted:
        out.Drop();
        said_encrypted = true;
        if (!Encrypted(out, name, FormatName(a.get(), kind))) return;
        break;
      case DataEnd::kUnsupported:
        out.Drop();
        // A ZIP member of a method libarchive does not unpack may be Deflate64.
        if ((archive_format(a.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP) deflate64.push_back(name);
        else if (kind == ArchiveKind::kCab) cabinet.push_back(name);
        else out.Mark(name, SkipReason::kUnsupported);
        break;
      case DataEnd::kDamaged:
      case DataEnd::kFatal:
        // A damaged cabinet member is dropped here and retried by the cabinet reader.
        if (kind == ArchiveKind::kCab) {
          out.Drop();
          cabinet.push_back(name);
        } else {
          // What was read before the damage is still looked at.
          out.Mark(name, SkipReason::kDamaged);
          // FinishPart hands on the bytes read before the damage.
          if (!out.FinishPart()) return;
        }
        // After ARCHIVE_FATAL libarchive cannot go on, so the collected members are read now and
        // the walk stops.
        if (end == DataEnd::kFatal) {
          others();
          return;
        }
        break;
    }
  }
  // The normal end of the walk gives the collected members to their readers.
  others();
}

}  // namespace zefo
