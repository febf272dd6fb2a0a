/*
 * Opens squashfs images, bare or placed after an AppImage's ELF section headers, and hands out
 * each regular file through MemberOut. ImageFile adapts an ObjectSource, from a base offset on, to
 * libsquashfs's read-only file interface. Open checks the super block against the image, then
 * creates the compressor, id table, directory reader and data reader in that order, and loads the
 * full directory tree. Walk then reads each file in 128 KiB pieces. Any failure before the walk
 * reports the whole object incomplete with a reason.
 */
#include "unpack/squashfs_container.h"

#include <sqfs/compressor.h>
#include <sqfs/data_reader.h>
#include <sqfs/dir_reader.h>
#include <sqfs/error.h>
#include <sqfs/id_table.h>
#include <sqfs/inode.h>
#include <sqfs/io.h>
#include <sqfs/super.h>

#include <cstring>
#include <string>
#include <vector>

#include "unpack/archive_kind.h"
#include "unpack/member_out.h"
#include "unpack/object_source.h"

namespace zefo {
namespace {

constexpr size_t kPieceBytes = 128 * 1024;
// Folders nested deeper than this are not walked (the walk recurses).
constexpr int kMaxFolderDepth = 256;

// libsquashfs's file over an object's bytes from an offset on.
struct ImageFile {
  // Being the first member, this lets the pointer passed back to the callbacks be cast to the
  // ImageFile around it.
  sqfs_file_t file;  // first: libsquashfs hands back this pointer
  const ObjectSource* source;
  int64_t base;
};

int ReadImage(sqfs_file_t* f, sqfs_u64 offset, void* buffer, size_t size) {
  const ImageFile* image = reinterpret_cast<const ImageFile*>(f);
  // Offsets from the library are relative to base, so bytes before base (the ELF part) are out of
  // reach.
  const int64_t size_left = image->source->size() - image->base;
  // Offset and size are each checked against what is left, so offset + size cannot wrap.
  if (offset > static_cast<sqfs_u64>(size_left) || size > static_cast<sqfs_u64>(size_left) - offset) {
    return SQFS_ERROR_OUT_OF_BOUNDS;
  }
  const int64_t got = image->source->ReadAt(image->base + static_cast<int64_t>(offset), buffer, size);
  // A short read reaches the library as an I/O error.
  return got == static_cast<int64_t>(size) ? 0 : SQFS_ERROR_IO;
}

// The image is only ever read; writes and truncation fail.
int WriteImage(sqfs_file_t*, sqfs_u64, const void*, size_t) { return SQFS_ERROR_IO; }
sqfs_u64 ImageSize(const sqfs_file_t* f) {
  const ImageFile* image = reinterpret_cast<const ImageFile*>(f);
  return static_cast<sqfs_u64>(image->source->size() - image->base);
}
int TruncateImage(sqfs_file_t*, sqfs_u64) { return SQFS_ERROR_IO; }
// The ImageFile lives on Open's stack, so the library's destroy call has nothing to free.
void KeepImage(sqfs_object_t*) {}

template <typename T>
struct Owned {
  T* p = nullptr;
  // Frees the held object through sqfs_destroy on every return path out of Open.
  ~Owned() { sqfs_destroy(p); }
};

bool IsFile(const sqfs_inode_generic_t* inode) {
  return inode->base.type == SQFS_INODE_FILE || inode->base.type == SQFS_INODE_EXT_FILE;
}

// Hands out every file below node; false when the file's scan ended.
bool Walk(const sqfs_tree_node_t* node, sqfs_data_reader_t* data, MemberOut& out, std::vector<char>& piece,
          int depth = 0) {
  // A deeper subtree is reported incomplete and skipped, but true lets its siblings still be
  // walked.
  if (depth > kMaxFolderDepth) {
    out.context().Incomplete(out.container(), SkipReason::kMaxRecursion);
    return true;
  }
  for (const sqfs_tree_node_t* n = node; n; n = n->next) {
    if (out.Ended()) return false;
    // Children are walked before the node's own file check, so files come out depth-first.
    if (n->children && !Walk(n->children, data, out, piece, depth + 1)) return false;
    if (!n->inode || !IsFile(n->inode)) continue;
    char* path = nullptr;
    if (sqfs_tree_node_get_path(n, &path) != 0 || !path) continue;
    // Tree paths start at the root with a leading '/', which member names do not carry.
    std::string name = path[0] == '/' ? path + 1 : path;
    sqfs_free(path);
    sqfs_u64 size = 0;
    sqfs_inode_get_file_size(n->inode, &size);
    // Admit sees the size the inode announces before any byte is read, so a refused file is never
    // read.
    if (!out.Admit(name, static_cast<int64_t>(size))) continue;
    out.Begin(name);
    bool damaged = false;
    for (sqfs_u64 at = 0; at < size;) {
      // At most one piece per call; the last call asks only for what remains.
      const sqfs_u32 want = static_cast<sqfs_u32>(std::min<sqfs_u64>(piece.size(), size - at));
      const sqfs_s32 got = sqfs_data_reader_read(data, n->inode, at, piece.data(), want);
      // Zero or a negative count ends the file as damaged; the bytes already appended are finished
      // as a part.
      if (got <= 0) {
        damaged = true;
        break;
      }
      if (!out.Append(piece.data(), static_cast<size_t>(got))) break;
      at += static_cast<sqfs_u64>(got);
      if (out.Ended()) return false;
    }
    // Append refusing bytes leaves the member cut; it is dropped, not finished.
    if (out.cut()) {
      out.Drop();
      continue;
    }
    if (damaged) {
      out.Mark(name, SkipReason::kDamaged);
      if (!out.FinishPart()) return false;
      continue;
    }
    if (!out.Finish()) return false;
  }
  return true;
}

// Whether the tables the super block announces fit in the image: the library sizes its tables
// by these counts before it reads them.
bool SuperFitsImage(const sqfs_super_t& super, int64_t image_size) {
  // A negative image size counts as zero, so any super block claiming bytes fails.
  const uint64_t size = image_size > 0 ? static_cast<uint64_t>(image_size) : 0;
  if (super.bytes_used > size) return false;
  const uint64_t used = super.bytes_used;
  // Fragment entries take 16 bytes and ids 4 bytes each, so counts whose tables cannot fit in
  // bytes_used are refused before the library sizes tables from them. The inode count is also held
  // to bytes_used, and each table start must lie within it.
  return static_cast<uint64_t>(super.fragment_entry_count) * 16 <= used && static_cast<uint64_t>(super.id_count) * 4 <= used &&
         super.inode_count <= used && super.id_table_start <= used && super.inode_table_start <= used &&
         super.directory_table_start <= used;
}

}  // namespace

int64_t AppImagePayloadOffset(std::string_view h) {
  if (h.size() < 64 || h.compare(0, 4, "\x7F" "ELF") != 0) return -1;
  // ELF class byte 4 equal to 2 means a 64-bit header; data byte 5 equal to 2 means big-endian.
  const bool wide = h[4] == 2, big = h[5] == 2;
  // Reads an n-byte field at offset at, in the header's byte order.
  const auto read = [&](size_t at, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint64_t b = static_cast<uint8_t>(h[at + (big ? i : n - 1 - i)]);
      v = v << 8 | b;
    }
    return v;
  };
  // e_shoff, e_shentsize and e_shnum sit at different offsets in 32-bit and 64-bit headers.
  const uint64_t shoff = wide ? read(0x28, 8) : read(0x20, 4);
  const uint64_t shentsize = wide ? read(0x3A, 2) : read(0x2E, 2);
  const uint64_t shnum = wide ? read(0x3C, 2) : read(0x30, 2);
  // The cap keeps the sum at most 2^40 + (2^16 − 1)^2, far from overflow. With shoff 4096 and 30
  // entries of 64 bytes, the image starts at 4096 + 1920 = 6016.
  if (shoff > (1ULL << 40)) return -1;
  return static_cast<int64_t>(shoff + shentsize * shnum);
}

bool SquashfsContainer::Recognise(std::string_view head, const ScanObject&) const {
  const ArchiveKind kind = ArchiveKindOf(head);
  return kind == ArchiveKind::kSquashfs || kind == ArchiveKind::kAppImage;
}

void SquashfsContainer::Open(const ScanObject& object, StageContext& context) const {
  const std::string_view head = object.bytes->Head(kArchiveHeadBytes);
  ObjectSource source(object, context);
  if (!source.ok()) {
    context.Incomplete(object, SkipReason::kUnreadable);
    return;
  }
  int64_t base = 0;
  if (ArchiveKindOf(head) == ArchiveKind::kAppImage) {
    base = AppImagePayloadOffset(head);
    char magic[4] = {0};
    // Without "hsqs" at base, the AppImage is left to other stages and nothing is reported
    // incomplete.
    if (base < 0 || source.ReadAt(base, magic, 4) != 4 || std::memcmp(magic, "hsqs", 4) != 0) {
      // An AppImage without its image is a program like any other.
      return;
    }
  }
  ImageFile image{};
  image.file.base.destroy = KeepImage;
  image.file.read_at = ReadImage;
  image.file.write_at = WriteImage;
  image.file.get_size = ImageSize;
  image.file.truncate = TruncateImage;
  image.source = &source;
  image.base = base;
  sqfs_file_t* file = &image.file;

  sqfs_super_t super;
  // The fit check runs before any table is read, since later calls size tables from these counts.
  if (sqfs_super_read(&super, file) != 0 || !SuperFitsImage(super, source.size() - base)) {
    context.Incomplete(object, SkipReason::kDamaged);
    return;
  }
  sqfs_compressor_config_t config;
  Owned<sqfs_compressor_t> compressor;
  // A compression id the library cannot set up is reported as unsupported, not damaged.
  if (sqfs_compressor_config_init(&config, static_cast<SQFS_COMPRESSOR>(super.compression_id), super.block_size,
                                  SQFS_COMP_FLAG_UNCOMPRESS) != 0 ||
      sqfs_compressor_create(&config, &compressor.p) != 0) {
    context.Incomplete(object, SkipReason::kUnsupported);
    return;
  }
  // Owned objects are destroyed in reverse order: data, dirs, ids, then the compressor they were
  // created with.
  Owned<sqfs_id_table_t> ids;
  ids.p = sqfs_id_table_create(0);
  Owned<sqfs_dir_reader_t> dirs;
  dirs.p = sqfs_dir_reader_create(&super, compressor.p, file, 0);
  Owned<sqfs_data_reader_t> data;
  data.p = sqfs_data_reader_create(file, super.block_size, compressor.p, 0);
  if (!ids.p || !dirs.p || !data.p || sqfs_id_table_read(ids.p, file, &super, compressor.p) != 0 ||
      sqfs_data_reader_load_fragment_table(data.p, &super) != 0) {
    context.Incomplete(object, SkipReason::kDamaged);
    return;
  }
  sqfs_tree_node_t* root = nullptr;
  if (sqfs_dir_reader_get_full_hierarchy(dirs.p, ids.p, nullptr, 0, &root) != 0 || !root) {
    context.Incomplete(object, SkipReason::kDamaged);
    return;
  }
  MemberOut out(object, context);
  std::vector<char> piece(kPieceBytes);
  // Walk's result is not needed; the tree is freed whether the walk ended early or not.
  Walk(root, data.p, out, piece);
  sqfs_dir_tree_destroy(root);
}

}  // namespace zefo
