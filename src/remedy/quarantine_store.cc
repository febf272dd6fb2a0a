/*
 * Creates, lists and restores quarantine files in a "Quarantine" folder under the app folder. A
 * file's name starts with four digits giving the UTF-16 length of the original path, then the
 * original file name, a random tag and the extension. Its body is the path as little-endian UTF-16
 * units, then the XOR-encoded file bytes, each widened to one unit through the Windows-1252 table.
 * Restoring and listing read the four digits back to find where the path ends.
 */
#include "remedy/quarantine_store.h"

#include <algorithm>
#include <chrono>

#include "core/file_helpers.h"
#include "core/path_text.h"
#include "core/xor_codec.h"
#include "platform/machine_path.h"

namespace zefo {
namespace {

constexpr char kTagAlphabet[] = "abcdefghijklmnopqrstuvwxyzADCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Windows-1252 characters of the bytes 0x80 to 0x9F (the five undefined ones map to
// themselves, as the code page conversion does).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes 0x80 to 0x9F take their unit from the table; any other byte is its own unit.
char16_t ToCodeUnit(uint8_t b) { return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b; }

// The inverse of ToCodeUnit: a unit not in the table gives '?' and false.
bool FromCodeUnit(char16_t u, uint8_t* b) {
  if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
    *b = static_cast<uint8_t>(u);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == u) {
      *b = static_cast<uint8_t>(0x80 + i);
      return true;
    }
  }
  *b = '?';  // no such character in the code page
  return false;
}

// The number the first four characters of a quarantine file name give, -1 when they are no number.
int PathLengthOf(const std::string& quarantine_path) {
  // Example: "0008a.exe..." gives 8, while "ab12x" gives -1.
  const std::string name = NamePart(quarantine_path);
  if (name.size() < 4) return -1;
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

}  // namespace

// Removes each pick from a pool of low..high, so no value repeats; fewer come back if the pool
// runs out.
std::vector<int> DrawDistinct(int high, int low, int count, std::mt19937& rng) {
  std::vector<int> pool, out;
  if (count > high - low + 2) return out;
  for (int v = low; v <= high; ++v) pool.push_back(v);
  for (int i = 0; i < count && !pool.empty(); ++i) {
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    const size_t at = pick(rng);
    out.push_back(pool[at]);
    pool.erase(pool.begin() + static_cast<ptrdiff_t>(at));
  }
  return out;
}

// Each draw p takes two alphabet characters from 1-based position p, and the text then loses as
// many end characters as there were draws: draws {1, 3} give "abcd", cut to "AB".
std::string RandomTagFromDraws(const std::vector<int>& draws) {
  const std::string alphabet = kTagAlphabet;
  std::string text;
  for (int p : draws) text += alphabet.substr(static_cast<size_t>(p - 1), 2);
  text = text.substr(0, text.size() - draws.size());
  return AsciiUpper(text);
}

std::string RandomTag(int length, std::mt19937& rng) { return RandomTagFromDraws(DrawDistinct(62, 1, length, rng)); }


Bytes QuarantineBytes(const std::string& path, const Bytes& content) {
  Bytes copy = content;
  return QuarantineBytesOf(path, std::move(copy));
}

// A path of 4 units and 3 content bytes give 2 × (4 + 3) = 14 bytes, low byte first.
Bytes QuarantineBytesOf(const std::string& path, Bytes encoded) {
  const std::u16string p = ToUtf16(path);
  SimpleXor codec;
  codec.EncryptByte(encoded, kFileFormatXorKey);
  Bytes out;
  out.reserve(2 * (p.size() + encoded.size()));
  for (char16_t u : p) {
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  for (uint8_t b : encoded) {
    const char16_t u = ToCodeUnit(b);
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

// Splits the body at path_units; an odd trailing byte is ignored. Fails only when the body is
// shorter than the path; a null content reads just the path.
bool ParseQuarantineBytes(const Bytes& bytes, size_t path_units, std::string* path, Bytes* content) {
  const size_t units = bytes.size() / 2;
  if (path_units > units) return false;
  std::u16string p;
  for (size_t i = 0; i < path_units; ++i) p.push_back(static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
  *path = FromUtf16(p);
  if (content) {
    content->clear();
    content->reserve(units - path_units);
    for (size_t i = path_units; i < units; ++i) {
      uint8_t b;
      FromCodeUnit(static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8), &b);
      content->push_back(b);
    }
    SimpleXor codec;
    codec.DecryptByte(*content, kFileFormatXorKey);
  }
  return true;
}

// Writes source's XOR-encoded bytes to destination without the path header or widening.
bool EncodeFileCopy(FileAccess& fa, const std::string& source, const std::string& destination) {
  Bytes data;
  if (!ReadFileBytes(fa, source, &data, INT32_MAX)) return false;
  SimpleXor codec;
  codec.EncryptByte(data, kFileFormatXorKey);
  return ReplaceFileBytes(fa, destination, data.data(), data.size());
}

QuarantineStore::QuarantineStore(FileAccess* files, std::string app_folder)
    : files_(files),
      folder_(JoinMachinePath(app_folder, "Quarantine")),
      rng_(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

QuarantineStore::Outcome QuarantineStore::Quarantine(const std::string& path, std::string* quarantine_path) {
  FileSystem& fs = *files_->fs();
  if (!FileExists(fs, path)) return PathExists(fs, path) ? Outcome::kNotWritten : Outcome::kMoved;
  Bytes content;
  if (!ReadFileBytes(*files_, path, &content, INT32_MAX)) return Outcome::kNotWritten;
  const Bytes bytes = QuarantineBytesOf(path, std::move(content));
  // A body over kMaxTextFileBytes is refused before anything is written.
  if (bytes.size() > static_cast<size_t>(kMaxTextFileBytes)) return Outcome::kNotWritten;  // could never be read back
  if (!FolderExists(fs, folder_)) fs.CreateFolder(folder_);
  fs.MakePrivate(folder_);  // what was quarantined is the owner's alone (an older folder too)
  const size_t n = ToUtf16(path).size();
  // The length must fit four digits: "C:\a.exe" has 8 units and gives "0008".
  if (n > 9999) return Outcome::kNotWritten;
  char prefix[8];
  std::snprintf(prefix, sizeof(prefix), "%04zu", n);
  // Written whole under an exclusively created name, flushed; then moved to a name that is
  // free. The original is deleted only after that.
  std::string target;
  // Up to 100 tags are tried; a taken candidate or a partial file that cannot be created new moves
  // on to the next tag.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string tag = RandomTag(8, rng_);
    const std::string candidate = JoinMachinePath(folder_, std::string(prefix) + NamePart(path) + tag + kQuarantineExtension);
    if (PathExists(fs, candidate)) continue;
    const std::string partial = JoinMachinePath(folder_, "~" + tag + ".partial");
    std::unique_ptr<File> file;
    if (!fs.OpenFile(partial, Access::kWrite, Disposition::kCreateNew, &file).ok()) continue;
    fs.MakePrivate(partial);  // before a byte is written
    bool ok = file->WriteAt(0, bytes.data(), static_cast<int64_t>(bytes.size())) == static_cast<int64_t>(bytes.size());
    ok = ok && file->Sync();
    file.reset();
    // The candidate is checked again after the write; a failed write, sync or move deletes the
    // partial file and ends with kNotWritten, not another tag.
    ok = ok && !PathExists(fs, candidate) && fs.MoveFile(partial, candidate);
    if (!ok) {
      fs.DeleteFile(partial);
      return Outcome::kNotWritten;
    }
    target = candidate;
    break;
  }
  if (target.empty()) return Outcome::kNotWritten;
  if (quarantine_path) *quarantine_path = target;
  // The original is deleted only once the quarantine file is in place; if it survives, the copy
  // stays and the outcome is kOriginalKept.
  DeleteFileForced(fs, path);
  return FileExists(fs, path) ? Outcome::kOriginalKept : Outcome::kMoved;
}

bool QuarantineStore::RestoreQuarantined(const std::string& quarantine_path, const std::string& destination) {
  // Without the four-digit prefix the path's end is unknown, so nothing is restored.
  const int n = PathLengthOf(quarantine_path);
  if (n < 0) return false;
  Bytes bytes;
  if (!ReadFileBytes(*files_, quarantine_path, &bytes)) return false;
  std::string old_path;
  Bytes content;
  const bool parsed = ParseQuarantineBytes(bytes, static_cast<size_t>(n), &old_path, &content);
  // Swapping with an empty vector frees the encoded copy before the decoded file is written.
  Bytes().swap(bytes);
  if (!parsed) return false;
  if (FileExists(*files_->fs(), destination)) ClearAttributes(*files_->fs(), destination);
  if (!ReplaceFileBytes(*files_, destination, content.data(), content.size())) return false;
  // A written destination still reports false when the quarantine file cannot be deleted.
  return DeleteFileForced(*files_->fs(), quarantine_path);
}

std::vector<QuarantineRow> QuarantineStore::LoadQuarantineList() {
  std::vector<QuarantineRow> rows;
  std::vector<FindData> entries;
  if (!files_->fs()->ListFolder(folder_, &entries)) return rows;
  for (const FindData& e : entries) {
    // Folders and reparse points get no row.
    if (e.attributes & (attr::kDirectory | attr::kReparsePoint)) continue;
    const std::string qpath = JoinMachinePath(folder_, e.name);
    const int n = PathLengthOf(qpath);
    if (n < 0) break;
    Bytes bytes;
    std::string old_path;
    if (ReadFileBytes(*files_, qpath, &bytes)) {
      // A file shorter than its path gives what it holds.
      ParseQuarantineBytes(bytes, std::min<size_t>(n, bytes.size() / 2), &old_path, nullptr);
    } else if (FileLengthOfPath(*files_, qpath) <= kMaxTextFileBytes) {
      break;  // unreadable
    }
    // A file too long to read still gets a row, with empty name and old path.
    rows.push_back({NamePart(old_path), old_path, qpath});
  }
  return rows;
}

}  // namespace zefo
